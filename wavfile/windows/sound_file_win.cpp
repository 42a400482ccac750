// Windows: the signals' files are not written yet; each asks says so.
#include "wavfile/sound_file.h"

struct SoundFile::Open {};

SoundFile::SoundFile() = default;
SoundFile::~SoundFile() = default;

std::string SoundFile::Refusal(const std::string&, const Layout&)
{
  return "a signal's .wav or .flac file is not written on Windows yet";
}

bool SoundFile::Fail(const std::string& reason)
{
  error_ = reason;
  return false;
}

void SoundFile::Discard() {}

bool SoundFile::Create(const std::string& path, const Layout& layout)
{
  path_ = path;
  layout_ = layout;
  return Fail(Refusal(path, layout));
}

bool SoundFile::WriteInts(const std::int32_t*, std::size_t) { return false; }
bool SoundFile::WriteFloats(const float*, std::size_t) { return false; }
bool SoundFile::Commit() { return false; }
