#include "devices/sound_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits.h>

#include <algorithm>
#include <cstdint>

namespace {

std::mutex g_setup;
std::string g_path;  // chosen by a test or benchmark
bool g_quiet = false;

// The installed module sits at QUORVOX_SOUND_MODULE_FROM_BIN relative to the
// program's folder; in the build tree it sits beside the program.
std::vector<std::string> Candidates()
{
  {
    const std::lock_guard<std::mutex> lock(g_setup);
    if (!g_path.empty())
      return {g_path};
  }
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0)
    return {};
  std::string dir(exe, static_cast<std::size_t>(n));
  dir.erase(dir.rfind('/') + 1);
  return {dir + QUORVOX_SOUND_MODULE_FROM_BIN, dir + QUORVOX_SOUND_MODULE_NAME};
}

// The ELF header of a file: false when it has none.
bool HeaderOf(int fd, ElfW(Ehdr)& header)
{
  header = {};
  return ::pread(fd, &header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header)) &&
         std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
}

// Why the file at `path` must not be mapped, or "". The loader maps a
// library's segments as its program headers say, without looking at the
// file's length: one cut short (a copy broken off, a full disk) maps pages
// past its end, and the first touch of one kills the program with SIGBUS.
// One built for another machine or word size fails to load anyway; this
// says which it is.
std::string Unloadable(const std::string& path)
{
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return path + ": " + std::strerror(errno);
  struct stat st {};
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
    why = path + " is not a library (damaged, or not Quorvox's sound module)";
  } else if (own && (header->e_ident[EI_CLASS] != own->e_ident[EI_CLASS] ||
                     header->e_ident[EI_DATA] != own->e_ident[EI_DATA] || header->e_machine != own->e_machine)) {
    why = path + " is built for another kind of machine";
  } else if (header->e_type != ET_DYN || header->e_phentsize != sizeof(ElfW(Phdr))) {
    why = path + " is not a library (damaged, or not Quorvox's sound module)";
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
  ::close(fd);
  return why;
}

const SoundModule* Load()
{
  std::string tried, why;
  for (const std::string& path : Candidates()) {
    if (::access(path.c_str(), F_OK) != 0) {
      tried += (tried.empty() ? "" : ", ") + path;
      continue;
    }
    why = Unloadable(path);
    if (!why.empty())
      break;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = ::dlerror();
      why = error ? error : path;
      break;
    }
    // Never closed: streams and threads of the libraries it maps outlive any use.
    using Entry = const SoundModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, kSoundModuleEntry));
    const SoundModule* module = entry ? entry() : nullptr;
    if (!module || module->version != kSoundModuleVersion) {
      why = path + " is from another build of Quorvox";
      break;
    }
    bool quiet;
    {
      const std::lock_guard<std::mutex> lock(g_setup);
      quiet = g_quiet;
    }
    if (quiet)
      module->quiet();
    return module;
  }
  if (why.empty())
    why = "not found (looked for " + tried + ")";
  std::fprintf(stderr, "quorvox: no sound output: the sound module cannot be loaded: %s\n", why.c_str());
  return nullptr;
}

// Loads the module with the first open, on the device's thread (the loader
// reads files, which a slow disk may take its time over), then passes every
// call on. Without the module it opens with MMSYSERR_NODRIVER.
class ModuleStream final : public AudioStream {
public:
  explicit ModuleStream(std::shared_ptr<SoundTarget> target) : target_(std::move(target)) {}

  MMRESULT Open(StreamClient& client) override
  {
    if (!inner_) {
      const SoundModule* module = LoadedSoundModule();
      if (!module)
        return MMSYSERR_NODRIVER;
      inner_ = module->make_stream(target_);
    }
    return inner_->Open(client);
  }
  MMRESULT Start() override { return inner_ ? inner_->Start() : MMSYSERR_NODRIVER; }
  void Abort() override
  {
    if (inner_)
      inner_->Abort();
  }
  void Drain() override
  {
    if (inner_)
      inner_->Drain();
  }
  void Close() override
  {
    if (inner_)
      inner_->Close();
  }
  bool Lost() override { return inner_ && inner_->Lost(); }

private:
  std::shared_ptr<SoundTarget> target_;
  std::unique_ptr<AudioStream> inner_;
};

}  // namespace

const SoundModule* LoadedSoundModule()
{
  static const SoundModule* const module = Load();
  return module;
}

bool SoundBackEndLoads() { return LoadedSoundModule() != nullptr; }

void UseSoundModuleAt(const std::string& path)
{
  const std::lock_guard<std::mutex> lock(g_setup);
  g_path = path;
}

void KeepSoundLibrariesQuiet(bool quiet)
{
  const std::lock_guard<std::mutex> lock(g_setup);
  g_quiet = quiet;
}

std::unique_ptr<AudioStream> MakeSoundStream(std::shared_ptr<SoundTarget> target)
{
  return std::make_unique<ModuleStream>(std::move(target));
}
