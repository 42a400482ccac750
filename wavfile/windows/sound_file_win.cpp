// SoundFile on Windows: libsndfile.dll from the program's own folder, loaded
// at the first file (nothing else maps it); the samples go through our own
// calls into a hidden temporary beside the name, which Commit puts on disk
// and renames over it, as the classic render's files are.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "wavfile/sound_file_lib.h"
#include "wavfile/windows/files_win.h"

namespace {

// The folder of the running program, with its separator.
std::wstring ProgramFolder()
{
  std::wstring path(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(n);
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}


// libsndfile's file calls on the temporary's handle; the first failure's
// error is kept to say why.
struct Handle {
  static HANDLE Of(void* temp) { return static_cast<HANDLE>(static_cast<TemporaryFile*>(temp)->handle); }
  static void Note(void* temp)
  {
    auto* t = static_cast<TemporaryFile*>(temp);
    if (t->error == 0)
      t->error = ::GetLastError();
  }
  static sf_count_t Move(void* temp, LONGLONG by, DWORD from)
  {
    LARGE_INTEGER distance{}, at{};
    distance.QuadPart = by;
    if (!::SetFilePointerEx(Of(temp), distance, &at, from)) {
      Note(temp);
      return -1;
    }
    return at.QuadPart;
  }
  static sf_count_t Length(void* temp)
  {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Of(temp), &size)) {
      Note(temp);
      return -1;
    }
    return size.QuadPart;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* temp)
  {
    return Move(temp, offset, whence == SEEK_SET ? FILE_BEGIN : whence == SEEK_CUR ? FILE_CURRENT : FILE_END);
  }
  static sf_count_t Read(void* data, sf_count_t count, void* temp)
  {
    DWORD got = 0;
    if (!::ReadFile(Of(temp), data, static_cast<DWORD>(std::min<sf_count_t>(count, 1 << 30)), &got, nullptr))
      Note(temp);
    return got;
  }
  static sf_count_t Write(const void* data, sf_count_t count, void* temp)
  {
    const char* p = static_cast<const char*>(data);
    sf_count_t done = 0;
    while (done < count) {
      DWORD n = 0;
      if (!::WriteFile(Of(temp), p + done, static_cast<DWORD>(std::min<sf_count_t>(count - done, 1 << 30)), &n,
                       nullptr) ||
          n == 0) {
        Note(temp);
        break;
      }
      done += n;
    }
    return done;
  }
  static sf_count_t Tell(void* temp) { return Move(temp, 0, FILE_CURRENT); }
};

}  // namespace

const LibSndFile* LoadLibSndFile(std::string& why)
{
  static std::string failure;
  static const LibSndFile* const loaded = []() -> const LibSndFile* {
    // By its full path, so that no other folder's DLL of that name is taken.
    const HMODULE library = ::LoadLibraryW((ProgramFolder() + L"libsndfile.dll").c_str());
    static LibSndFile l;
    if (!library) {
      failure = "libsndfile.dll, which writes a signal's .wav file, is not in Quorvox's folder";
      return nullptr;
    }
    if (!FindCalls(l, [library](const char* name) {
          return reinterpret_cast<void*>(::GetProcAddress(library, name));
        })) {
      failure = "the libsndfile.dll in Quorvox's folder lacks the calls needed";
      return nullptr;
    }
    return &l;
  }();
  why = failure;
  return loaded;
}

std::string SoundFile::WriteFailure() const
{
  return open_->temp.error ? winfiles::Reason(open_->temp.error) : std::string(open_->lib->strerror(open_->file));
}

void SoundFile::Discard()
{
  if (open_) {
    if (open_->file)
      open_->lib->close(open_->file);
    if (open_->temp.handle)
      ::CloseHandle(static_cast<HANDLE>(open_->temp.handle));
    open_.reset();
  }
  if (!temp_path_.empty()) {
    ::DeleteFileW(winfiles::Wide(temp_path_).c_str());
    temp_path_.clear();
  }
}

bool SoundFile::Create(const std::string& path, const Layout& layout)
{
  if (!Started(path, layout))
    return false;
  const DWORD attributes = ::GetFileAttributesW(winfiles::Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Fail("it is a directory");
  std::string dir, name;
  winfiles::Split(path, dir, name);
  if (name.empty())
    return Fail("it is a directory");
  DWORD error = 0;
  const HANDLE h = winfiles::CreateHidden(dir, name, temp_path_, error);
  if (h == INVALID_HANDLE_VALUE)
    return Fail(winfiles::Reason(error));
  open_->temp.handle = h;

  static SF_VIRTUAL_IO calls = {Handle::Length, Handle::Seek, Handle::Read, Handle::Write, Handle::Tell};
  SF_INFO info = SndInfo(path, layout);
  open_->file = open_->lib->open_virtual(&calls, SFM_WRITE, &info, &open_->temp);
  return Begun();
}

bool SoundFile::Commit()
{
  if (!Closed())
    return false;
  if (open_->temp.error)
    return Fail(winfiles::Reason(open_->temp.error));
  // On disk before the name points at it: a crash leaves the old file or the whole new one.
  const HANDLE h = static_cast<HANDLE>(open_->temp.handle);
  open_->temp.handle = nullptr;
  const bool flushed = ::FlushFileBuffers(h) != 0;
  const DWORD flush_error = flushed ? 0 : ::GetLastError();
  ::CloseHandle(h);
  if (!flushed)
    return Fail(winfiles::Reason(flush_error));
  const DWORD error = winfiles::ReplaceWith(temp_path_, path_);
  if (error != 0)
    return Fail(winfiles::Reason(error));
  temp_path_.clear();
  open_.reset();
  return true;
}
