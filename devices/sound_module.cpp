#include "devices/sound_module.h"

#include <cstdio>

#include "devices/module_file.h"
#include "sound_module_sum.h"  // written at build time (cmake/module_sum.cpp)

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
  return ModuleCandidates(QUORVOX_SOUND_MODULE_FROM_BIN, QUORVOX_SOUND_MODULE_NAME);
}

const SoundModule* Load()
{
  std::string why, path;
  // Never closed: streams and threads of the libraries it maps outlive any use.
  using Entry = const SoundModule* (*)();
  const auto entry =
      reinterpret_cast<Entry>(LoadModuleEntry(Candidates(), "Quorvox's sound module", kSoundModuleEntry, why, &path, &kBuiltSoundModule));
  const SoundModule* module = entry ? entry() : nullptr;
  if (entry && (!module || module->version != kSoundModuleVersion))
    why = path + " is from another build of Quorvox";
  if (!why.empty()) {
    std::fprintf(stderr, "quorvox: no sound output: the sound module cannot be loaded: %s\n", why.c_str());
    return nullptr;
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
