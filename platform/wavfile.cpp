#include "platform/wavfile.h"

#include <sndfile.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// libsndfile writes through these so that a failure keeps its errno, and so
// that each chunk of samples reaches the file in one system call.
WavFile& Of(void* user) { return *static_cast<WavFile*>(user); }

sf_count_t FileLength(void* user)
{
  struct stat st {};
  if (::fstat(Of(user).fd(), &st) != 0) {
    Of(user).NoteSystemError(errno);
    return -1;
  }
  return st.st_size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user)
{
  const off_t at = ::lseek(Of(user).fd(), offset, whence);
  if (at < 0)
    Of(user).NoteSystemError(errno);
  return at;
}

sf_count_t Read(void* data, sf_count_t bytes, void* user)
{
  const ssize_t n = ::read(Of(user).fd(), data, static_cast<std::size_t>(bytes));
  if (n < 0) {
    Of(user).NoteSystemError(errno);
    return 0;
  }
  return n;
}

sf_count_t Write(const void* data, sf_count_t bytes, void* user) { return Of(user).WriteBytes(data, bytes); }

sf_count_t Tell(void* user) { return Seek(0, SEEK_CUR, user); }

mode_t CreationMode()
{
  // What open(2) would give a new file: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

WavFile::~WavFile()
{
  Discard();
}

bool WavFile::Create(const std::string& path)
{
  path_ = path;
  // The rename would replace whatever the name holds: only ever a file.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    Fail(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return false;
  }
  // Hidden, in the target's directory, so the rename cannot cross file systems.
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string pattern = dir + "." + name + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail(std::strerror(errno));
    return false;
  }
  temp_path_ = buffer.data();
  if (::fchmod(fd_, CreationMode()) != 0) {
    Fail(std::strerror(errno));
    return false;
  }

  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SF_VIRTUAL_IO io{FileLength, Seek, Read, ::Write, Tell};
  sf_ = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (!sf_) {
    Fail(system_error_ ? std::strerror(system_error_) : sf_strerror(nullptr));
    return false;
  }
  return true;
}

bool WavFile::Write(const std::int16_t* samples, std::size_t frames)
{
  if (Failed() || !sf_)
    return false;
  const sf_count_t written = sf_writef_short(sf_, samples, static_cast<sf_count_t>(frames));
  if (written > 0)
    frames_ += static_cast<std::uint64_t>(written);
  if (written != static_cast<sf_count_t>(frames)) {
    Fail(system_error_ ? std::strerror(system_error_) : sf_strerror(sf_));
    return false;
  }
  return true;
}

bool WavFile::Commit()
{
  if (Failed() || !sf_)
    return false;
  // Closing writes the final sizes into the header.
  const int closed = sf_close(sf_);
  sf_ = nullptr;
  if (closed != 0 || system_error_) {
    Fail(system_error_ ? std::strerror(system_error_) : sf_error_number(closed));
    return false;
  }
  // On disk before the name points at it: a crash leaves the old file or the whole new one.
  if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
    fd_ = -1;
    Fail(std::strerror(errno));
    return false;
  }
  fd_ = -1;
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  temp_path_.clear();
  return true;
}

std::int64_t WavFile::WriteBytes(const void* data, std::int64_t bytes)
{
  const char* p = static_cast<const char*>(data);
  std::int64_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(bytes - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      NoteSystemError(n < 0 ? errno : ENOSPC);
      break;
    }
    done += n;
  }
  return done;
}

void WavFile::NoteSystemError(int error_number)
{
  if (!system_error_)
    system_error_ = error_number;
}

void WavFile::Fail(const std::string& reason)
{
  if (error_.empty())
    error_ = "cannot write " + path_ + ": " + reason;
  Discard();
}

void WavFile::Discard()
{
  if (sf_) {
    sf_close(sf_);
    sf_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}
