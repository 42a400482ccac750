// A sound file of any rate, depth and channel count, by its extension:
// .wav (WAVE_FORMAT_EXTENSIBLE with its channel mask past two channels or
// 16 bits, RF64 past 4 GiB) or .flac, written through libsndfile, which is
// loaded at the first such file so that nothing else maps it. The file
// appears under its name only when whole (a hidden temporary beside it,
// renamed by Commit); until then, and after a failure, the name is as it was.
// On Windows libsndfile is the DLL beside the program, made for WAV alone,
// so a .flac file is refused there. Not the classic render's writer
// (wavfile.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class SoundFile {
public:
  enum class Depth { s16, s24, f32 };
  struct Layout {
    int rate = 44100;
    int channels = 2;
    Depth depth = Depth::s16;
    // Bit i set: channel i is speaker i of FL FR FC LFE BL BR SL SR, the
    // order the channels come in.
    unsigned speakers = 0x3;
    std::uint64_t frames = 0;  // to come, to choose RF64 ahead
  };

  SoundFile();
  ~SoundFile();
  SoundFile(const SoundFile&) = delete;
  SoundFile& operator=(const SoundFile&) = delete;

  // What a path's extension makes of a layout: "" when it can be written,
  // else one line why not (an unknown extension, float in FLAC, ...).
  static std::string Refusal(const std::string& path, const Layout& layout);

  // False, with Error() set, when the file cannot be begun.
  bool Create(const std::string& path, const Layout& layout);
  // Interleaved frames: whole steps of the depth (s16, s24), or floats.
  bool WriteInts(const std::int32_t* samples, std::size_t frames);
  bool WriteFloats(const float* samples, std::size_t frames);
  bool Commit();

  const std::string& Error() const { return error_; }
  // The hidden temporary, to be removed should the process be killed.
  const std::string& TemporaryPath() const { return temp_path_; }

private:
  struct Open;
  bool Fail(const std::string& reason);
  // Why the last write failed, the system's words where it has them.
  std::string WriteFailure() const;
  // Create's first part: the path judged and libsndfile loaded.
  bool Started(const std::string& path, const Layout& layout);
  // After the platform's open of the temporary: the file readied, or the failure said.
  bool Begun();
  // libsndfile's part of Commit: the file closed, its header complete.
  bool Closed();
  void Discard();

  std::unique_ptr<Open> open_;
  std::string path_, temp_path_, error_;
  Layout layout_;
};
