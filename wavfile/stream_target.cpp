#include "wavfile/stream_target.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#ifndef _WIN32
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace
#endif

bool LinksToStandardOutput(const std::string& path)
{
#ifdef _WIN32
  static_cast<void>(path);
  return false;
#else
  struct stat link {}, st {}, out {};
  return ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && ::stat(path.c_str(), &st) == 0 &&
         ::fstat(STDOUT_FILENO, &out) == 0 && SameFile(st, out);
#endif
}

StreamTarget OpenStreamTarget(const std::string& path)
{
#ifdef _WIN32
  static_cast<void>(path);
  return {};
#else
  // stat follows /dev/stdout's links as the kernel does, to the pipe or
  // terminal itself, which reading them as paths does not.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
    return {};
  StreamTarget target;
  struct stat out {};
  if (::fstat(STDOUT_FILENO, &out) == 0 && SameFile(st, out)) {
    target.fd = STDOUT_FILENO;  // this process's own output: written as "-" writes it
  } else {
    // A FIFO waits here for its reader, as a shell's redirection would.
    target.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    target.owned = target.fd >= 0;
    if (target.fd < 0) {
      target.error = "cannot write " + path + ": " + std::strerror(errno);
      return target;
    }
  }
  if (::isatty(target.fd)) {
    target.error = "cannot write " + path + ": it is a terminal; redirect it to a file or a pipe";
    if (target.owned)
      ::close(target.fd);
    target.fd = -1;
    target.owned = false;
  }
  return target;
#endif
}
