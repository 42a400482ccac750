// A 16-bit stereo 44100 Hz WAV file that appears under its name only when
// whole. The samples go to a temporary file beside the name; Commit completes
// the header, puts the data on disk and renames the temporary file over the
// name. Until then, and after any failure, the name is left as it was, and
// the temporary file goes when the object does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct sf_private_tag;  // libsndfile's SNDFILE

class WavFile {
public:
  WavFile() = default;
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Opens the temporary file for `path`. False, with Error() set, when it
  // cannot be made or `path` names a directory.
  bool Create(const std::string& path);
  // Appends interleaved frames, left first. False, with Error() set, once
  // anything failed.
  bool Write(const std::int16_t* samples, std::size_t frames);
  // Finishes the file and gives it its name. False, with Error() set, if
  // that fails; the name is then untouched.
  bool Commit();

  std::uint64_t Frames() const { return frames_; }
  bool Failed() const { return !error_.empty(); }
  // "cannot write PATH: the system's reason".
  const std::string& Error() const { return error_; }
  // Empty when there is none (not created, committed or removed).
  const std::string& TemporaryPath() const { return temp_path_; }

  // The libsndfile input/output callbacks report through these.
  std::int64_t WriteBytes(const void* data, std::int64_t bytes);
  int fd() const { return fd_; }
  void NoteSystemError(int error_number);

private:
  void Fail(const std::string& reason);
  void Discard();

  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
  sf_private_tag* sf_ = nullptr;
  std::uint64_t frames_ = 0;
  int system_error_ = 0;  // errno of the first failed call, 0 if none
  std::string error_;
};
