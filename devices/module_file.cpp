#include "devices/module_file.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits.h>

std::vector<std::string> ModuleCandidates(const char* from_bin, const char* name)
{
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0)
    return {};
  std::string dir(exe, static_cast<std::size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  return {dir + from_bin, dir + name};
}

namespace {

// The ELF header of a file: false when it has none.
bool HeaderOf(int fd, ElfW(Ehdr)& header)
{
  header = {};
  return ::pread(fd, &header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header)) &&
         std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
}

}  // namespace

// Why the file at `path` must not be mapped, or "". The loader maps a
// library's segments as its program headers say, without looking at the
// file's length: one cut short (a copy broken off, a full disk) maps pages
// past its end, and the first touch of one kills the program with SIGBUS.
// One built for another machine or word size fails to load anyway; this
// says which it is.
std::string Unloadable(const std::string& path, const char* what, const ModuleSum* built)
{
  // Its type first: opening a FIFO would wait for a writer, a device do
  // whatever its driver does.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return path + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode))
    return path + " is not a file";
  // O_NONBLOCK: should a FIFO take its place in between, the open still returns.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return path + ": " + std::strerror(errno);
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ElfW(Ehdr) header_data, own_data;
  const ElfW(Ehdr)* header = regular && HeaderOf(fd, header_data) ? &header_data : nullptr;
  const ElfW(Ehdr)* own = nullptr;
  if (const int self = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC); self >= 0) {
    own = HeaderOf(self, own_data) ? &own_data : nullptr;
    ::close(self);
  }
  std::string why;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The furthest byte the headers point at, without overflow.
  std::uint64_t reach = 0;
  const auto reaches = [&](std::uint64_t offset, std::uint64_t count, std::uint64_t each) {
    const std::uint64_t end = count != 0 && each > (UINT64_MAX - offset) / count ? UINT64_MAX : offset + count * each;
    reach = std::max(reach, end);
  };
  if (!regular) {
    why = path + " is not a file";
  } else if (!header) {
    why = path + " is not a library (damaged, or not " + what + ")";
  } else if (own && (header->e_ident[EI_CLASS] != own->e_ident[EI_CLASS] ||
                     header->e_ident[EI_DATA] != own->e_ident[EI_DATA] || header->e_machine != own->e_machine)) {
    why = path + " is built for another kind of machine";
  } else if (header->e_type != ET_DYN || header->e_phentsize != sizeof(ElfW(Phdr))) {
    why = path + " is not a library (damaged, or not " + what + ")";
  } else {
    reaches(header->e_phoff, header->e_phnum, sizeof(ElfW(Phdr)));
    if (header->e_shoff != 0)
      reaches(header->e_shoff, header->e_shnum, header->e_shentsize);
    if (reach <= size) {
      for (ElfW(Half) i = 0; i < header->e_phnum; ++i) {
        ElfW(Phdr) ph;
        if (::pread(fd, &ph, sizeof(ph), static_cast<off_t>(header->e_phoff + i * sizeof(ph))) !=
            static_cast<ssize_t>(sizeof(ph))) {
          reach = UINT64_MAX;
          break;
        }
        if (ph.p_type != PT_NULL)
          reaches(ph.p_offset, 1, ph.p_filesz);
      }
    }
    if (reach > size)
      why = path + " is damaged: it is " + std::to_string(size) + " bytes long, and its contents " +
            (reach == UINT64_MAX ? std::string("reach beyond any file") : "reach to byte " + std::to_string(reach));
  }
  // At full length, bytes changed inside would run as code and crash the
  // program. A file of another build has a sum of its own: the version its
  // entry gives is looked at once it is loaded.
  ModuleSum sum;
  if (why.empty() && built && SumModule(fd, sum) && SameBuild(sum, *built) && sum.crc != built->crc)
    why = path + " is damaged: its contents are not those it was built with";
  ::close(fd);
  return why;
}

void* LoadModuleEntry(const std::vector<std::string>& candidates, const char* what, const char* entry,
                      std::string& why, std::string* loaded, const ModuleSum* built)
{
  std::string tried;
  why.clear();
  for (const std::string& path : candidates) {
    if (::access(path.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    why = Unloadable(path, what, built);
    if (!why.empty())
      return nullptr;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = ::dlerror();
      why = error ? error : path;
      return nullptr;
    }
    if (loaded)
      *loaded = path;
    void* found = ::dlsym(handle, entry);
    if (!found)
      why = path + " is not a Quorvox module";
    return found;
  }
  why = "not found (looked for " + tried + ")";
  return nullptr;
}
