// A 16-bit stereo 44100 Hz WAV file that appears under its name only when
// whole. The samples go to an unnamed temporary file in the target's
// directory, which no death of the process can leave behind; Commit completes
// the header, puts the data on disk and gives the file the name, replacing
// what the name held. Where the file system refuses unnamed files, a hidden
// named one beside the name takes its place and is renamed. Until Commit, and
// after any failure, the name is left as it was. A symbolic link is followed:
// its target is replaced. A replaced file's permission bits (and, where the
// user may, its owner) pass to the new one; a target the user may not write
// is refused, as the shell's ">" refuses it.
//
// Or a stream: a WAV file written straight to a descriptor that cannot seek
// back, such as standard output into a pipe, its length declared up front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class WavFile {
public:
  // Where the samples wait for Commit. Named is the fallback; it can be asked
  // for, to exercise it on a file system that takes either.
  enum class Temporary { unnamed_where_possible, named };

  WavFile() = default;
  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Opens the temporary file for `path`. False, with Error() set, when it
  // cannot be made or `path` names a directory or a file the user may not
  // write.
  bool Create(const std::string& path, Temporary temporary = Temporary::unnamed_where_possible);
  // Writes to `fd` the header for exactly `frames` frames, then the samples
  // as they come; nothing until the first. `name` stands for the file in
  // messages.
  bool CreateStream(int fd, std::uint64_t frames, const std::string& name);
  // Appends interleaved frames, left first. False, with Error() set, once
  // anything failed.
  bool Write(const std::int16_t* samples, std::size_t frames);
  // Finishes the file and gives it its name. False, with Error() set, if
  // that fails; the name is then untouched. A stream that got fewer frames
  // than it declared is completed with silence.
  bool Commit();

  std::uint64_t Frames() const { return frames_; }
  bool Failed() const { return !error_.empty(); }
  // "cannot write PATH: the system's reason".
  const std::string& Error() const { return error_; }
  // The named temporary file; empty when there is none (an unnamed one, not
  // created, committed or removed).
  const std::string& TemporaryPath() const { return temp_path_; }

private:
  // All of `bytes`, but for a failure; what was written.
  std::int64_t WriteBytes(const void* data, std::int64_t bytes);
  void NoteSystemError(int error_number);
  bool OpenTemporary(const std::string& dir, const std::string& name, Temporary temporary);
  bool LinkUnnamed();
  bool WriteHeader(std::uint64_t frames);
  bool WriteStreamHeader();
  // The file's part of Commit, on each platform: the sizes into the header,
  // the data on disk, the name given.
  bool FinishFile();
  void Fail(const std::string& reason);
  void Discard();

  std::string path_;       // as given, for messages
  std::string target_;     // what the name resolves to: the file replaced
  std::string temp_path_;
  int fd_ = -1;
  bool owns_fd_ = true;    // false for a stream
  bool unnamed_ = false;   // fd_ is an unnamed file awaiting its link
  std::uint64_t frames_ = 0;
  std::uint64_t declared_frames_ = 0;  // a stream's length
  bool stream_ = false;
  bool header_written_ = false;
  int system_error_ = 0;  // errno of the first failed call, 0 if none
  std::string error_;
};
