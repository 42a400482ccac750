// What the loader maps of a module's file, summed at build time and again
// before the program maps it, so that a module damaged inside its code (its
// length intact) is refused rather than run: its build ID, and a CRC-32 of
// its loaded segments past the ELF header, which stripping its symbols (the
// Debian package does) leaves as they are.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModuleSum {
  unsigned char build_id[32] = {};
  std::size_t build_id_size = 0;  // 0: the file names no build ID
  std::uint32_t crc = 0;
};

// The sum of the library open as `fd`: false when its headers cannot be read.
bool SumModule(int fd, ModuleSum& sum);

// Whether `a` and `b` name one build (one that names none is no build).
bool SameBuild(const ModuleSum& a, const ModuleSum& b);
