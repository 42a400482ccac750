// The measurement signals from the command line: the files as libsndfile
// reads them back (format, rate, channels, the channel mask in the header
// itself), and the refusals: one line, exit 2, no file.
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/signal_options.h"

namespace {

struct Ran {
  int code = -1;
  std::vector<std::string> err;  // stderr's lines
};

// The program with `args` (one string, as a shell reads it) in `dir`.
Ran RunProgram(const std::string& dir, const std::string& args)
{
  const std::string err = dir + "/stderr";
  const std::string line = "cd '" + dir + "' && '" QUORVOX_PROGRAM "' " + args + " 2>'" + err + "' >/dev/null";
  Ran r;
  const int status = std::system(line.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err);
  for (std::string l; std::getline(in, l);)
    r.err.push_back(l);
  return r;
}

class SignalFiles : public ::testing::Test {
protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/quorvox-signal-files-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

std::vector<unsigned char> Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Le(const std::vector<unsigned char>& b, std::size_t at, int n)
{
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = v << 8 | b.at(at + i);
  return v;
}

// The format tag of a RIFF WAVE's fmt chunk, and its channel mask (0 where
// the chunk is not WAVE_FORMAT_EXTENSIBLE).
struct Fmt {
  std::uint32_t tag = 0, mask = 0;
};
Fmt FmtOf(const std::vector<unsigned char>& b)
{
  Fmt f;
  for (std::size_t at = 12; at + 8 <= b.size(); at += 8 + Le(b, at + 4, 4) + (Le(b, at + 4, 4) & 1))
    if (std::string(b.begin() + at, b.begin() + at + 4) == "fmt ") {
      f.tag = Le(b, at + 8, 2);
      if (f.tag == 0xFFFE)
        f.mask = Le(b, at + 8 + 20, 4);
      return f;
    }
  return f;
}

TEST_F(SignalFiles, EachFileReadsBackAsAsked)
{
  struct Case {
    const char* args;
    const char* file;
    int format;  // libsndfile's, major | minor
    int rate, channels;
    std::uint32_t tag, mask;
  };
  const Case cases[] = {
      {"--signal sine --seconds 0.5", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1, 0},
      {"--signal square --seconds 0.5 --format s24 --rate 96000", "b.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
       96000, 2, 0xFFFE, 0x3},
      {"--signal exp-sweep --seconds 0.5 --format f32 --rate 192000 --outputs 8", "c.wav",
       SF_FORMAT_WAVEX | SF_FORMAT_FLOAT, 192000, 8, 0xFFFE, 0x63F},
      {"--signal sine --seconds 0.5 --outputs 6 --on FL,LFE", "d.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 44100,
       6, 0xFFFE, 0x3F},
      {"--signal sine --seconds 0.5 --outputs 3 --rate 48000", "e.wav", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 48000,
       3, 0xFFFE, 0x7},
      {"--signal dtmf --digits 12 --format f32 --outputs 1", "f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 3,
       0},
      {"--signal triangle --seconds 0.5 --format s24 --rate 88200 --outputs 6", "g.flac",
       SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 88200, 6, 0, 0},
      {"--signal smpte --seconds 0.5 --outputs 1", "h.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const Ran r = RunProgram(dir_, std::string(c.args) + " --render " + c.file);
    ASSERT_EQ(r.code, 0) << c.args << ": " << (r.err.empty() ? "" : r.err[0]);
    EXPECT_TRUE(r.err.empty()) << c.args;
    const std::string path = dir_ + "/" + c.file;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << c.file;
    sf_close(f);
    EXPECT_EQ(info.format, c.format) << c.args;
    EXPECT_EQ(info.samplerate, c.rate) << c.args;
    EXPECT_EQ(info.channels, c.channels) << c.args;
    if (c.tag) {
      const Fmt fmt = FmtOf(Bytes(path));
      EXPECT_EQ(fmt.tag, c.tag) << c.args;
      EXPECT_EQ(fmt.mask, c.mask) << c.args;
    }
  }
}

TEST_F(SignalFiles, TheInverseFilterIsWrittenBesideTheSweep)
{
  const Ran r = RunProgram(dir_, "--signal exp-sweep --seconds 1 --render s.wav --inverse i.wav");
  ASSERT_EQ(r.code, 0) << (r.err.empty() ? "" : r.err[0]);
  SF_INFO sweep{}, inverse{};
  SNDFILE* a = sf_open((dir_ + "/s.wav").c_str(), SFM_READ, &sweep);
  SNDFILE* b = sf_open((dir_ + "/i.wav").c_str(), SFM_READ, &inverse);
  ASSERT_TRUE(a && b);
  sf_close(a);
  sf_close(b);
  EXPECT_EQ(inverse.frames, sweep.frames);
  EXPECT_EQ(inverse.channels, 1);
  EXPECT_EQ(inverse.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

TEST_F(SignalFiles, ARefusalIsOneLineAndNoFile)
{
  const char* const lines[] = {
      "--signal nonesuch --seconds 1 --render x.wav",
      "--signal sine --freq 30000 --seconds 1 --render x.wav",
      "--signal sine --freq 24000 --rate 48000 --seconds 1 --render x.wav",
      "--signal sine --freq 1k --seconds 1 --render x.wav",
      "--signal sine --speed slow --seconds 1 --render x.wav",
      "--signal sine --duty 20 --seconds 1 --render x.wav",
      "--signal square --dbfs 3 --seconds 1 --render x.wav",
      "--signal sine --render x.wav",
      "--signal dtmf --digits 1 --seconds 1 --render x.wav",
      "--signal dtmf --digits 1X --render x.wav",
      "--signal dtmf --render x.wav",
      "--signal sine --seconds 1 --format f32 --render x.flac",
      "--signal sine --seconds 1 --outputs 4 --render x.flac",
      "--signal sine --seconds 1 --render x.mp3",
      "--signal sine --seconds 1 --rate 48001 --render x.wav",
      "--signal sine --seconds 1 --outputs 9 --render x.wav",
      "--signal sine --seconds 1 --on SL --render x.wav",
      "--signal sine --seconds 1 --format f32 --dither none --render x.wav",
      "--signal exp-sweep --from 1000 --to 100 --render x.wav",
      "--signal sine --seconds 1 --inverse i.wav --render x.wav",
      "--signal sine --seconds 1",
      "--signal sine --seconds 1 --render x.wav --play",
      "--dbfs -10 --render x.wav --seconds 1",
  };
  for (const char* line : lines) {
    const Ran r = RunProgram(dir_, line);
    EXPECT_EQ(r.code, 2) << line;
    EXPECT_EQ(r.err.size(), 1u) << line;
    if (!r.err.empty()) {
      EXPECT_EQ(r.err[0].rfind("quorvox: ", 0), 0u) << r.err[0];
    }
    EXPECT_NE(::access((dir_ + "/x.wav").c_str(), F_OK), 0) << line;
  }
  // Nothing hidden left beside the file either.
  const Ran listing = RunProgram(dir_, "--version >/dev/null && ls -A | grep -v '^stderr$' >&2");
  EXPECT_TRUE(listing.err.empty()) << listing.err[0];
}

TEST(SignalHelp, FitsSeventyNineColumns)
{
  const std::string text = SignalHelpText();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    EXPECT_LE((end == std::string::npos ? text.size() : end) - start, 79u) << text.substr(start, end - start);
    start = end == std::string::npos ? text.size() : end + 1;
  }
}

}  // namespace
