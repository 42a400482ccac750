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

namespace {

std::wstring Wide(const std::string& utf8)
{
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

// The system's error as the C library words it, so that messages read as
// they do on other systems.
std::string Reason(DWORD error)
{
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND:
  case ERROR_INVALID_DRIVE:
  case ERROR_BAD_NETPATH:
  case ERROR_BAD_NET_NAME: return std::strerror(ENOENT);
  case ERROR_ACCESS_DENIED:
  case ERROR_SHARING_VIOLATION:
  case ERROR_LOCK_VIOLATION:
  case ERROR_WRITE_PROTECT: return std::strerror(EACCES);
  case ERROR_DISK_FULL:
  case ERROR_HANDLE_DISK_FULL: return std::strerror(ENOSPC);
  case ERROR_FILE_EXISTS:
  case ERROR_ALREADY_EXISTS: return std::strerror(EEXIST);
  case ERROR_FILENAME_EXCED_RANGE: return std::strerror(ENAMETOOLONG);
  case ERROR_INVALID_NAME:
  case ERROR_DIRECTORY: return std::strerror(EINVAL);
  default: break;
  }
  wchar_t* text = nullptr;
  ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = "system error " + std::to_string(error);
  if (text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
      reason.assign(static_cast<std::size_t>(n - 1), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, text, -1, reason.data(), n, nullptr, nullptr);
      while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    }
    ::LocalFree(text);
  }
  return reason;
}

// Splits after the last separator, or after a bare drive ("C:name").
void Split(const std::string& path, std::string& dir, std::string& name)
{
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':')
    cut = 1;
  dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string HiddenName(const std::string& dir, const std::string& name, const std::string& tail)
{
  constexpr std::size_t kNameMax = 255;
  const std::string hidden = "." + name + "." + tail;
  return dir + (hidden.size() <= kNameMax ? hidden : ".quorvox." + tail);
}

std::string RandomTail()
{
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned value = ::GetTickCount() ^ (::GetCurrentProcessId() << 16) ^ static_cast<unsigned>(std::rand());
  std::string tail;
  for (int i = 0; i < 6; ++i) {
    tail += kLetters[value % (sizeof(kLetters) - 1)];
    value = value * 1103515245u + 12345u + static_cast<unsigned>(std::rand());
  }
  return tail;
}

}  // namespace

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
  Split(target_, dir, name);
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
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string temp = HiddenName(dir, name, RandomTail());
    const HANDLE h = ::CreateFileW(Wide(temp).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = ::GetLastError();
      continue;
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
  Fail(Reason(error));
  return false;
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
  const std::wstring temp = Wide(temp_path_);
  const std::wstring target = Wide(target_);
  ::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  // ReplaceFile carries the old file's attributes and security over; with
  // no old file (or one gone meanwhile) a plain rename gives the name.
  bool named = ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr) != 0;
  DWORD error = named ? 0 : ::GetLastError();
  if (!named && error == ERROR_FILE_NOT_FOUND) {
    named = ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    error = named ? 0 : ::GetLastError();
  }
  if (!named) {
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
