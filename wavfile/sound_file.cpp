/*
 * Judges a path and layout, picks libsndfile's format for them and converts samples on their way
 * to its write calls. On POSIX, Create calls Started, opens the temporary into open_->file and
 * then calls Begun, while Commit calls Closed before it renames. open_ lasts from Started until
 * Discard or Commit resets it, and without it the writers and Closed return false. Failures pass
 * through Fail, which keeps the first reason and discards the unfinished file.
 */
#include "wavfile/sound_file_lib.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// Only `s` is lowered, so `tail` must be given in lower case: "A.WAV" ends in ".wav".
bool EndsWith(const std::string& s, const char* tail)
{
  const std::size_t n = std::strlen(tail);
  if (s.size() < n)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i])
      return false;
  return true;
}

int BytesPerSample(SoundFile::Depth d) { return d == SoundFile::Depth::s16 ? 2 : d == SoundFile::Depth::s24 ? 3 : 4; }

// The largest data chunk a RIFF file's 32-bit sizes can describe, leaving
// room for the header and its chunks.
constexpr std::uint64_t kRiffData = 0xFFFFFFFFull - 4096;

// The choice rests on the frames declared beforehand, not on those written. Eight f32 channels
// take 32 bytes a frame, so 134217600 frames make 4294963200 bytes, one more than kRiffData, and
// get RF64; one frame fewer gets WAVEX.
int SndFormat(const std::string& path, const SoundFile::Layout& l)
{
  const int sub = l.depth == SoundFile::Depth::s16 ? SF_FORMAT_PCM_16
                  : l.depth == SoundFile::Depth::s24 ? SF_FORMAT_PCM_24
                                                     : SF_FORMAT_FLOAT;
  if (EndsWith(path, ".flac"))
    return SF_FORMAT_FLAC | sub;
  const std::uint64_t bytes = l.frames * static_cast<std::uint64_t>(l.channels) * BytesPerSample(l.depth);
  if (bytes > kRiffData)
    return SF_FORMAT_RF64 | sub;
  if (l.channels > 2 || l.depth == SoundFile::Depth::s24)
    return SF_FORMAT_WAVEX | sub;
  return SF_FORMAT_WAV | sub;
}

constexpr int kSpeakerMap[8] = {SF_CHANNEL_MAP_LEFT,      SF_CHANNEL_MAP_RIGHT,      SF_CHANNEL_MAP_CENTER,
                                SF_CHANNEL_MAP_LFE,       SF_CHANNEL_MAP_REAR_LEFT,  SF_CHANNEL_MAP_REAR_RIGHT,
                                SF_CHANNEL_MAP_SIDE_LEFT, SF_CHANNEL_MAP_SIDE_RIGHT};

}  // namespace

SF_INFO SndInfo(const std::string& path, const SoundFile::Layout& layout)
{
  SF_INFO info{};
  info.samplerate = layout.rate;
  info.channels = layout.channels;
  info.format = SndFormat(path, layout);
  return info;
}

namespace {

// What a new file is given before its samples: no PEAK chunk, and the
// channels' speakers where there are more than two.
void PrepareFile(const LibSndFile& lib, SNDFILE* file, const SoundFile::Layout& layout)
{
  lib.command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  std::vector<int> map;
  // Set bits are taken lowest first, until there is one for each channel: four channels with
  // speakers 0x33 give left, right, rear left, rear right. With too few bits the map stays short
  // and is not set.
  for (int i = 0; i < 8 && static_cast<int>(map.size()) < layout.channels; ++i)
    if (layout.speakers >> i & 1)
      map.push_back(kSpeakerMap[i]);
  if (static_cast<int>(map.size()) == layout.channels && layout.channels > 2)
    lib.command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int)));
}

}  // namespace

SoundFile::SoundFile() = default;

// Defined here, where Open is complete, as its unique_ptr requires. A file not committed is
// removed; after Commit there is nothing left to discard.
SoundFile::~SoundFile() { Discard(); }

std::string SoundFile::Refusal(const std::string& path, const Layout& layout)
{
  const bool flac = EndsWith(path, ".flac");
  if (!flac && !EndsWith(path, ".wav"))
    return "cannot tell what to write to \"" + path + "\": a signal's file ends in .wav or .flac";
#ifdef _WIN32
  // The Windows build's libsndfile is made without FLAC's codec.
  if (flac)
    return "a signal's .flac file is not written on Windows: write a .wav file";
#endif
  if (flac && layout.depth == Depth::f32)
    return "FLAC holds integers: --format f32 needs a .wav file, or give --format s16 or s24";
  // FLAC's own layouts for 4, 5 and 7 channels are not the first 4, 5 or 7
  // of FL FR FC LFE BL BR SL SR, and libsndfile writes no mask to say so.
  if (flac && (layout.channels == 4 || layout.channels == 5 || layout.channels == 7))
    return "FLAC lays out " + std::to_string(layout.channels) +
           " channels otherwise than --outputs does; write a .wav file, whose channel mask says which is which";
  return std::string();
}

// `reason` must be built before the call, since Discard resets the open_ that WriteFailure reads.
// False comes back so that callers can return the call itself.
bool SoundFile::Fail(const std::string& reason)
{
  if (error_.empty())
    error_ = "cannot write " + path_ + ": " + reason;
  Discard();
  return false;
}

bool SoundFile::Started(const std::string& path, const Layout& layout)
{
  path_ = path;
  layout_ = layout;
  error_.clear();
  const std::string refusal = Refusal(path, layout);
  if (!refusal.empty())
    return Fail(refusal);
  std::string why;
  // Made before the library is loaded; should that fail, Discard finds no open file and so never
  // uses the null lib.
  open_ = std::make_unique<Open>();
  open_->lib = LoadLibSndFile(why);
  if (!open_->lib)
    return Fail(why);
  return true;
}

bool SoundFile::Begun()
{
  // With no handle to ask, a null one gives libsndfile's error from the failed open.
  if (!open_->file)
    return Fail(open_->lib->strerror(nullptr));
  PrepareFile(*open_->lib, open_->file, layout_);
  return true;
}

bool SoundFile::Closed()
{
  if (!open_)
    return false;
  const int closed = open_->lib->close(open_->file);
  // The handle is gone even when closing reports an error, so it is cleared before Fail, or
  // Discard would close it twice.
  open_->file = nullptr;
  if (closed != 0)
    return Fail(WriteFailure());
  return true;
}

bool SoundFile::WriteInts(const std::int32_t* samples, std::size_t frames)
{
  if (!open_)
    return false;
  const std::size_t n = frames * static_cast<std::size_t>(layout_.channels);
  sf_count_t written = 0;
  if (layout_.depth == Depth::s16) {
    open_->shorts.resize(n);
    // The cast does not clip: 40000 would come out as -25536, so samples must already fit 16 bits.
    for (std::size_t i = 0; i < n; ++i)
      open_->shorts[i] = static_cast<std::int16_t>(samples[i]);
    written = open_->lib->writef_short(open_->file, open_->shorts.data(), static_cast<sf_count_t>(frames));
  } else {
    // libsndfile takes 24-bit steps left-justified in 32 bits.
    open_->ints.resize(n);
    // Shifted as unsigned so that negative samples keep their bits: -1 becomes 0xFFFFFF00, which
    // is -256.
    for (std::size_t i = 0; i < n; ++i)
      open_->ints[i] = static_cast<int>(static_cast<std::uint32_t>(samples[i]) << 8);
    written = open_->lib->writef_int(open_->file, open_->ints.data(), static_cast<sf_count_t>(frames));
  }
  // Both calls count frames, not samples, and a short count is a failure.
  if (written != static_cast<sf_count_t>(frames))
    return Fail(WriteFailure());
  return true;
}

bool SoundFile::WriteFloats(const float* samples, std::size_t frames)
{
  if (!open_)
    return false;
  if (open_->lib->writef_float(open_->file, samples, static_cast<sf_count_t>(frames)) !=
      static_cast<sf_count_t>(frames))
    return Fail(WriteFailure());
  return true;
}

