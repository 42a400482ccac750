#include "wavfile/wavfile.h"
#include "wavfile/hidden_name.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "wavfile/wav_header.h"

namespace {

mode_t CreationMode()
{
  // What open(2) would give a new file: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Where a name's symbolic links lead, link after link; a dangling one gives
// the name the file will be created under, as the shell's ">" would.
bool FollowLinks(std::string& path)
{
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> link(PATH_MAX + 1);
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0)
      return false;
    if (static_cast<std::size_t>(n) == link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    const std::string to(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
}

std::string RandomTail()
{
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (::getrandom(bytes, sizeof(bytes), 0) != static_cast<ssize_t>(sizeof(bytes)))
    for (unsigned char& b : bytes)
      b = static_cast<unsigned char>(std::rand());
  std::string tail;
  for (unsigned char b : bytes)
    tail += kLetters[b % (sizeof(kLetters) - 1)];
  return tail;
}

// Holds back every signal that can be held back while a name is half made.
class SignalsHeld {
public:
  SignalsHeld()
  {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
  sigset_t old_;
};

}  // namespace

WavFile::~WavFile()
{
  Discard();
}

bool WavFile::Create(const std::string& path, Temporary temporary)
{
  path_ = path;
  target_ = path;
  if (!FollowLinks(target_)) {
    Fail(std::strerror(errno));
    return false;
  }
  // The name is replaced whole: only ever a file, and only one the user may write.
  struct stat st {};
  const bool replaces = ::stat(target_.c_str(), &st) == 0;
  if (replaces && !S_ISREG(st.st_mode)) {
    Fail(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return false;
  }
  if (replaces && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  // In the target's directory, so that the name can be given without a copy.
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  if (!OpenTemporary(dir, name, temporary))
    return false;
  if (replaces) {
    mode_t mode = st.st_mode & 0777;
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0)
      mode &= ~static_cast<mode_t>(S_IRWXG);  // the group's rights were for the old group
    if (::fchmod(fd_, mode) != 0) {
      Fail(std::strerror(errno));
      return false;
    }
  }

  return WriteHeader(0);  // its sizes are filled in by Commit
}

bool WavFile::OpenTemporary(const std::string& dir, const std::string& name, Temporary temporary)
{
  if (temporary == Temporary::unnamed_where_possible) {
    fd_ = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      unnamed_ = true;
      return true;
    }
    // Refused by the file system (or a kernel that predates it): a named one.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      Fail(std::strerror(errno));
      return false;
    }
  }
  std::string pattern = HiddenName(dir, name, "XXXXXX");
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
  return true;
}

bool WavFile::CreateStream(int fd, std::uint64_t frames, const std::string& name)
{
  path_ = name;
  fd_ = fd;
  owns_fd_ = false;
  stream_ = true;
  declared_frames_ = frames;
  return true;
}

bool WavFile::FinishFile()
{
  // The sizes, now that they are known.
  const std::array<unsigned char, 44> header = WavHeader(frames_);
  for (std::size_t done = 0; done < header.size();) {
    const ssize_t n = ::pwrite(fd_, header.data() + done, header.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      Fail(std::strerror(n < 0 ? errno : ENOSPC));
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // On disk before the name points at it: a crash leaves the old file or the whole new one.
  if (::fsync(fd_) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  if (unnamed_ && !LinkUnnamed())
    return false;
  if (::close(fd_) != 0) {
    fd_ = -1;
    Fail(std::strerror(errno));
    return false;
  }
  fd_ = -1;
  if (!temp_path_.empty() && ::rename(temp_path_.c_str(), target_.c_str()) != 0) {
    Fail(std::strerror(errno));
    return false;
  }
  temp_path_.clear();
  return true;
}

bool WavFile::LinkUnnamed()
{
  // A new name is linked directly. An existing one cannot be linked over: a
  // hidden name is linked and renamed over it, with signals held back so
  // that only a kill can come between the two.
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  const auto link_to = [&](const std::string& name) {
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    // Without /proc only the privileged call remains.
    return errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 &&
           ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
  };
  if (link_to(target_))
    return true;
  if (errno != EEXIST) {
    Fail(std::strerror(errno));
    return false;
  }
  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  SignalsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string hidden = HiddenName(dir, name, RandomTail());
    if (link_to(hidden)) {
      if (::rename(hidden.c_str(), target_.c_str()) == 0)
        return true;
      const int error = errno;
      ::unlink(hidden.c_str());
      Fail(std::strerror(error));
      return false;
    }
    if (errno != EEXIST)
      break;
  }
  Fail(std::strerror(errno));
  return false;
}

std::int64_t WavFile::WriteBytes(const void* data, std::int64_t bytes)
{
  const char* p = static_cast<const char*>(data);
  std::int64_t done = 0;
  while (done < bytes) {
    const ssize_t n = ::write(fd_, p + done, static_cast<std::size_t>(bytes - done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};  // a descriptor handed over non-blocking
      ::poll(&ready, 1, -1);
      continue;
    }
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
    ::close(fd_);
  fd_ = -1;
  stream_ = false;
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}
