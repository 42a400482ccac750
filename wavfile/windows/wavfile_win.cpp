// WavFile on Windows. The samples wait in a hidden file beside the name,
// which Commit renames over it: ReplaceFile keeps the replaced file's
// attributes and security, as the POSIX build keeps permission bits. A
// read-only target or one the user may not open for writing is refused.
// Paths are UTF-8; "\" and "/" both separate, and "C:" starts a drive.
#include "wavfile/wavfile.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "wavfile/wav_header.h"
#include "wavfile/windows/files_win.h"

using winfiles::Reason;
using winfiles::Wide;

WavFile::~WavFile()
{
  Discard();
}

bool WavFile::Create(const std::string& path, Temporary)
{
  path_ = path;
  target_ = path;
  WIN32_FILE_ATTRIBUTE_DATA old{};
  const bool replaces = ::GetFileAttributesExW(Wide(target_).c_str(), GetFileExInfoStandard, &old) != 0;
  if (replaces && (old.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    Fail(std::strerror(EISDIR));
    return false;
  }
  // Read-only holds even for an administrator, as Windows itself keeps it.
  if (replaces && (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    Fail(std::strerror(EACCES));
    return false;
  }
  if (replaces) {
    // Only a file the user may write: opened for writing and let go again.
    const HANDLE probe = ::CreateFileW(Wide(target_).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      Fail(Reason(::GetLastError()));
      return false;
    }
    const bool disk = ::GetFileType(probe) == FILE_TYPE_DISK;
    ::CloseHandle(probe);
    if (!disk) {
      Fail("not a regular file");
      return false;
    }
  }
  std::string dir, name;
  winfiles::Split(target_, dir, name);
  if (name.empty()) {
    Fail(std::strerror(EISDIR));
    return false;
  }
  if (!OpenTemporary(dir, name, Temporary::named))
    return false;
  return WriteHeader(0);  // its sizes are filled in by Commit
}

bool WavFile::OpenTemporary(const std::string& dir, const std::string& name, Temporary)
{
  DWORD error = 0;
  std::string temp;
  const HANDLE h = winfiles::CreateHidden(dir, name, temp, error);
  if (h == INVALID_HANDLE_VALUE) {
    Fail(Reason(error));
    return false;
  }
  fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  if (fd_ < 0) {
    ::CloseHandle(h);
    ::DeleteFileW(Wide(temp).c_str());
    Fail(std::strerror(errno));
    return false;
  }
  temp_path_ = temp;
  return true;
}

bool WavFile::CreateStream(int fd, std::uint64_t frames, const std::string& name)
{
  path_ = name;
  fd_ = fd;
  owns_fd_ = false;
  stream_ = true;
  declared_frames_ = frames;
  ::_setmode(fd, _O_BINARY);  // a text-mode descriptor would turn each 10 into 13 10
  return true;
}

bool WavFile::FinishFile()
{
  // The sizes, now that they are known.
  const std::array<unsigned char, 44> header = WavHeader(frames_);
  if (::_lseeki64(fd_, 0, SEEK_SET) != 0 ||
      WriteBytes(header.data(), header.size()) != static_cast<std::int64_t>(header.size())) {
    Fail(std::strerror(system_error_ ? system_error_ : errno));
    return false;
  }
  // On disk before the name points at it: a crash leaves the old file or the whole new one.
  if (::_commit(fd_) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  if (::_close(fd_) != 0) {
    fd_ = -1;
    Fail(std::strerror(errno));
    return false;
  }
  fd_ = -1;
  const DWORD error = winfiles::ReplaceWith(temp_path_, target_);
  if (error != 0) {
    Fail(Reason(error));
    return false;
  }
  temp_path_.clear();
  return true;
}

bool WavFile::LinkUnnamed() { return false; }

std::int64_t WavFile::WriteBytes(const void* data, std::int64_t bytes)
{
  const char* p = static_cast<const char*>(data);
  std::int64_t done = 0;
  while (done < bytes) {
    const int n = ::_write(fd_, p + done, static_cast<unsigned>(std::min<std::int64_t>(bytes - done, 1 << 30)));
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
  if (fd_ >= 0 && owns_fd_)
    ::_close(fd_);
  fd_ = -1;
  stream_ = false;
  if (!temp_path_.empty()) {
    ::DeleteFileW(Wide(temp_path_).c_str());
    temp_path_.clear();
  }
}
