// Inside SoundFile: libsndfile's calls, looked up in the library when the
// first signal's file is written (each platform's file loads it), what a
// path and a layout make of a file, and an open file's state.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "wavfile/sound_file.h"

struct LibSndFile {
  decltype(&sf_command) command = nullptr;
  decltype(&sf_writef_short) writef_short = nullptr;
  decltype(&sf_writef_int) writef_int = nullptr;
  decltype(&sf_writef_float) writef_float = nullptr;
  decltype(&sf_close) close = nullptr;
  decltype(&sf_strerror) strerror = nullptr;
  decltype(&sf_open_fd) open_fd = nullptr;            // POSIX: the temporary's descriptor
  decltype(&sf_open_virtual) open_virtual = nullptr;  // Windows: the temporary's handle, by our calls
};

// The library, loaded at the first call and kept; null, with `why` said,
// where it cannot be (each platform's file).
const LibSndFile* LoadLibSndFile(std::string& why);

// Fills in every call of `lib` from `find` (a name to its address, or
// null), and says whether all were there.
template <typename FindCall>
bool FindCalls(LibSndFile& lib, FindCall find)
{
  const auto one = [&](const char* name, auto& call) {
    call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(find(name));
    return call != nullptr;
  };
  return one("sf_command", lib.command) && one("sf_writef_short", lib.writef_short) &&
         one("sf_writef_int", lib.writef_int) && one("sf_writef_float", lib.writef_float) &&
         one("sf_close", lib.close) && one("sf_strerror", lib.strerror) &&
#ifdef _WIN32
         one("sf_open_virtual", lib.open_virtual);
#else
         one("sf_open_fd", lib.open_fd);
#endif
}

// The file's samplerate, channels and libsndfile format for `path` and `layout`.
SF_INFO SndInfo(const std::string& path, const SoundFile::Layout& layout);

#ifdef _WIN32
// The temporary file as libsndfile's calls of ours see it.
struct TemporaryFile {
  void* handle = nullptr;   // its HANDLE, or null
  unsigned long error = 0;  // the system's error at the first failed call
};
#endif

struct SoundFile::Open {
  const LibSndFile* lib = nullptr;
  SNDFILE* file = nullptr;
#ifdef _WIN32
  TemporaryFile temp;
#else
  int fd = -1;
#endif
  std::vector<std::int16_t> shorts;
  std::vector<int> ints;
};
