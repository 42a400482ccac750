// SoundFile on POSIX: libsndfile by dlopen, the temporary by mkstemp,
// renamed over the name once on disk.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "wavfile/sound_file_lib.h"

const LibSndFile* LoadLibSndFile(std::string& why)
{
  static std::string failure;
  // Runs once, so a failure is kept too: later calls give the same reason without another try.
  static const LibSndFile* const loaded = []() -> const LibSndFile* {
    void* library = ::dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    static LibSndFile l;
    if (!library) {
      failure = "libsndfile is not installed (Debian's libsndfile1)";
      return nullptr;
    }
    if (!FindCalls(l, [library](const char* name) { return ::dlsym(library, name); })) {
      failure = "libsndfile lacks the calls needed";
      return nullptr;
    }
    return &l;
  }();
  why = failure;
  return loaded;
}

void SoundFile::Discard()
{
  if (open_) {
    // libsndfile goes first, because closing may still write through the descriptor.
    if (open_->file)
      open_->lib->close(open_->file);
    if (open_->fd >= 0)
      ::close(open_->fd);
    open_.reset();
  }
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

std::string SoundFile::WriteFailure() const { return open_->lib->strerror(open_->file); }

bool SoundFile::Create(const std::string& path, const Layout& layout)
{
  if (!Started(path, layout))
    return false;
  struct stat st {};
  // Refused now, rather than by rename after all the samples are written.
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return Fail("it is a directory");
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // In the target's own directory, so that rename stays within one file system. The longest name
  // kept, 199 characters, makes 207 with the additions.
  std::string temp = dir + "." + (name.size() < 200 ? name : std::string("quorvox")) + ".XXXXXX";
  // mkstemp writes the chosen letters over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(temp.begin(), temp.end());
  buffer.push_back('\0');
  open_->fd = ::mkstemp(buffer.data());
  if (open_->fd < 0)
    return Fail(std::strerror(errno));
  temp_path_ = buffer.data();
  // What open(2) would give a new file: 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(open_->fd, 0666 & ~mask);

  SF_INFO info = SndInfo(path, layout);
  // SF_FALSE leaves the descriptor open when libsndfile closes, for Commit to sync once the header
  // is complete.
  open_->file = open_->lib->open_fd(open_->fd, SFM_WRITE, &info, SF_FALSE);
  return Begun();
}

bool SoundFile::Commit()
{
  if (!Closed())
    return false;
  if (::fsync(open_->fd) != 0)
    return Fail(std::strerror(errno));
  ::close(open_->fd);
  // Keeps Discard from closing the descriptor again if rename fails.
  open_->fd = -1;
  if (::rename(temp_path_.c_str(), path_.c_str()) != 0)
    return Fail(std::strerror(errno));
  // The temporary's name no longer exists; cleared, it is not unlinked later.
  temp_path_.clear();
  open_.reset();
  return true;
}
