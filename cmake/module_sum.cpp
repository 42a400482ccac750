// A build step: records a module's sum (devices/module_sum.h) in a header
// the program is built with.
//   quorvox_module_sum MODULE NAME HEADER
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "devices/module_sum.h"

// Exits with 2 for wrong usage and 1 when a file fails, so that the build step stops.
int main(int argc, char* argv[])
{
  if (argc != 4) {
    std::fprintf(stderr, "usage: quorvox_module_sum MODULE NAME HEADER\n");
    return 2;
  }
  ModuleSum sum;
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  // The module is summed before the header is opened, as "w" empties it: an unreadable module
  // leaves the old header untouched.
  if (fd < 0 || !SumModule(fd, sum)) {
    std::fprintf(stderr, "quorvox_module_sum: %s cannot be read as a library\n", argv[1]);
    return 1;
  }
  ::close(fd);
  std::FILE* out = std::fopen(argv[3], "w");
  if (!out) {
    std::perror(argv[3]);
    return 1;
  }
  std::fprintf(out, "// Written at build time from %s (cmake/module_sum.cpp).\n#pragma once\n\n", argv[1]);
  std::fprintf(out, "#include \"devices/module_sum.h\"\n\ninline constexpr ModuleSum %s{{", argv[2]);
  // Two bytes 0a and ff give "0x0a, 0xff", followed by the size 2.
  for (std::size_t i = 0; i < sum.build_id_size; ++i)
    std::fprintf(out, "%s0x%02x", i ? ", " : "", sum.build_id[i]);
  std::fprintf(out, "}, %zu, 0x%08xu};\n", sum.build_id_size, static_cast<unsigned>(sum.crc));
  // Buffered text may reach the disk only here, so the close decides the exit status.
  return std::fclose(out) == 0 ? 0 : 1;
}
