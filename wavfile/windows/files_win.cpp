/*
 * Gives the WAV and sound file writers their path, error and temporary-file steps on Windows. A
 * target path is split into folder and name, CreateHidden opens a new file in that same folder,
 * and once the caller has written and closed it, ReplaceWith moves it onto the target. Paths stay
 * UTF-8 in the callers and are widened just before each system call. Failures travel as system
 * error codes, which Reason turns into text for the message.
 */
#include "wavfile/windows/files_win.h"
#include "wavfile/hidden_name.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace winfiles {
namespace {

std::string RandomTail()
{
  // sizeof counts the terminating zero, so the modulus is 62 and the zero is never picked. A tail
  // may repeat; CREATE_NEW in CreateHidden is what settles a clash.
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

std::wstring Wide(const std::string& utf8)
{
  // The length is passed explicitly, so n counts no terminator; an empty path gives n = 0 and an
  // empty result.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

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
    // With -1 as the length, n includes the terminator, hence n - 1 characters are kept. If no
    // text is found or converted, the numbered wording above stands.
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

void Split(const std::string& path, std::string& dir, std::string& name)
{
  // "out/a.wav" gives "out/" and "a.wav"; "C:a.wav" has no separator, so cut = 1 gives "C:" and
  // "a.wav". "out/" leaves the name empty, which callers refuse as a directory.
  std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':')
    cut = 1;
  dir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

HANDLE CreateHidden(const std::string& dir, const std::string& name, std::string& temp_path, DWORD& error)
{
  // Set beforehand so that the loop starts. Only a taken name is tried again; any other error ends
  // the loop at once, and after 100 clashes this code is what the caller gets.
  error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string temp = HiddenName(dir, name, RandomTail());
    const HANDLE h = ::CreateFileW(Wide(temp).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      temp_path = temp;
      return h;
    }
    error = ::GetLastError();
  }
  return INVALID_HANDLE_VALUE;
}

DWORD ReplaceWith(const std::string& temp_path, const std::string& target)
{
  // The hidden attribute has to go before the move, or a file renamed to a new name would stay
  // hidden.
  const std::wstring temp = Wide(temp_path);
  const std::wstring to = Wide(target);
  ::SetFileAttributesW(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
  // ReplaceFile carries the old file's attributes and security over; with
  // no old file (or one gone meanwhile) a plain rename gives the name.
  if (::ReplaceFileW(to.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
    return 0;
  // Read before any other call can overwrite it. Errors other than a missing file are returned
  // without trying the rename, and the caller still holds the temporary's path to delete it.
  DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND)
    error = ::MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0
                                                                                                       : ::GetLastError();
  return error;
}

}  // namespace winfiles
