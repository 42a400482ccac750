// A format asked for exactly (a measurement signal's rate, sample format and
// channels) reaches the sink as it is, sample for sample and each channel at
// its own speaker: PulseAudio's and PipeWire's null sinks at 48000 Hz with 6
// and 8 channels in 24-bit and float, their channels in an order of their
// own; JACK at 48000 and 96000 Hz, one port a channel. An output that
// cannot take it refuses the open and says what it takes. On JACK at 48000
// and 96000 Hz, --play --signal sounds as its --render at the server's rate,
// and the classic --play as its render converted by the same converter.
// Bare ALSA's card at 48000 Hz with 6 channels takes a signal's 24 bits and
// floats as they are.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <jack/jack.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>

#include "devices/rtaudio/converter.h"
#include "devices/waveout_rtaudio.h"
#include "tests/app/exact_sink_support.h"
#include "tests/app/test_render_support.h"
#include "tests/app/test_sound_systems.h"
#include "tests/app/test_waveout_support.h"

namespace {

using exacttest::AsFloats;
using exacttest::Bytes;
using exacttest::HoldsExactly;
using exacttest::Monitor;
using wavetest::NoteLog;
using wavetest::OwnServer;
using wavetest::System;

constexpr unsigned kAllSpeakers = 0xFF;

StreamFormat Exact(unsigned rate, StreamFormat::Sample sample, unsigned channels)
{
  StreamFormat f;
  f.rate = rate;
  f.sample = sample;
  f.channels = channels;
  f.speakers = kAllSpeakers >> (8 - channels);
  f.exact = true;
  return f;
}

// A second of frames no stretch of which repeats, every sample a step of
// 24 bits (so a float carries it exactly too), no frame silent.
std::vector<char> Signal(const StreamFormat& f, std::size_t frames)
{
  wavetest::Noise noise(20261231);
  std::vector<char> bytes(frames * f.FrameBytes());
  for (std::size_t i = 0; i < frames * f.channels; ++i) {
    const std::int32_t step = (std::int32_t{noise.Next()} << 8) | (noise.Next() & 0xFF) | 1;  // never 0
    if (f.sample == StreamFormat::Sample::kF32) {
      const float x = static_cast<float>(step) / 8388608.f;
      std::memcpy(&bytes[4 * i], &x, 4);
    } else if (f.sample == StreamFormat::Sample::kS24) {
      for (int b = 0; b < 3; ++b)
        bytes[3 * i + b] = static_cast<char>((step >> (8 * b)) & 0xFF);
    } else {
      const auto s = static_cast<std::int16_t>(step >> 8 | 1);
      std::memcpy(&bytes[2 * i], &s, 2);
    }
  }
  return bytes;
}


// Plays `signal` once through one header and waits until it has been heard;
// `opened`, where given, runs between the open and the write.
void PlayOnce(RtAudioWaveOut& device, const StreamFormat& f, std::vector<char>& signal,
              const std::function<void()>& opened = {})
{
  NoteLog log;
  HWAVEOUT h = 0;
  device.SetFrameLimit(static_cast<std::int64_t>(signal.size() / f.FrameBytes()));  // as a play ends
  ASSERT_EQ(device.OpenFormat(&h, f, &log), MMSYSERR_NOERROR) << device.OutputTakes();
  EXPECT_EQ(device.Conversion(), "");
  if (opened)
    opened();
  WAVEHDR header{};
  header.lpData = signal.data();
  header.dwBufferLength = static_cast<std::uint32_t>(signal.size());
  ASSERT_EQ(device.waveOutPrepareHeader(h, &header, sizeof header), MMSYSERR_NOERROR);
  ASSERT_EQ(device.waveOutWrite(h, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_TRUE(log.WaitFor([&] { return log.Count(MM_WOM_DONE) == 1; }, 10000));
  EXPECT_EQ(device.Underruns(), 0u);
  log.WaitFor([] { return false; }, 500);  // what the server holds plays out
  EXPECT_EQ(device.waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutUnprepareHeader(h, &header, sizeof header), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(h), MMSYSERR_NOERROR);
  log.WaitFor([&] { return log.Count(MM_WOM_CLOSE) == 1; }, 5000);
}


void PlaysExactlyOnTheNullSink(System system)
{
  const struct {
    unsigned channels;
    StreamFormat::Sample sample;
    const char* sink_format;
  } cases[] = {
      {6, StreamFormat::Sample::kS24, "s24le"},
      {8, StreamFormat::Sample::kS24, "s24le"},
      {6, StreamFormat::Sample::kF32, "float32le"},
      {8, StreamFormat::Sample::kF32, "float32le"},
  };
  for (const auto& c : cases) {
    const StreamFormat f = Exact(48000, c.sample, c.channels);
    SCOPED_TRACE(Describe(f));
    OwnServer server(system, 48000, static_cast<int>(c.channels), c.sink_format);
    ASSERT_TRUE(server.Start());
    std::vector<char> signal = Signal(f, 48000);
    Monitor monitor;
    ASSERT_TRUE(monitor.Start(f));
    RtAudioWaveOut device;
    PlayOnce(device, f, signal);
    EXPECT_TRUE(HoldsExactly(monitor.Stop(), signal, f.FrameBytes()));
  }
}

TEST(PulseFormats, SixAndEightChannelsIn24BitAndFloatPlayExactly) { PlaysExactlyOnTheNullSink(System::kPulse); }
TEST(PipeWireFormats, SixAndEightChannelsIn24BitAndFloatPlayExactly) { PlaysExactlyOnTheNullSink(System::kPipeWire); }

// PipeWire runs its graph at a stream's rate where its allowed rates hold
// it and nothing else plays at another; a sink that follows the graph then
// takes the stream as it is. Elsewhere the sink's rate is what it takes.
TEST(PipeWireFormats, AStreamAtAnotherRateHasTheGraphRunAtItsRateWhereItMay)
{
  OwnServer server(System::kPipeWire, "48000,96000", 2, "float32le");
  ASSERT_TRUE(server.Start());
  for (const StreamFormat& f : {Exact(96000, StreamFormat::Sample::kF32, 2), Exact(96000, StreamFormat::Sample::kS24, 2)}) {
    SCOPED_TRACE(Describe(f));
    std::vector<char> signal = Signal(f, 96000);
    // Recorded once the graph runs at the stream's rate (a recorder
    // attached before would ask for its own), in the sink's floats: the
    // monitor's way back to 24 bits is not exact.
    Monitor monitor;
    RtAudioWaveOut device;
    const StreamFormat sink = Exact(f.rate, StreamFormat::Sample::kF32, f.channels);
    PlayOnce(device, f, signal, [&] { ASSERT_TRUE(monitor.Start(sink)); });
    EXPECT_TRUE(HoldsExactly(monitor.Stop(), AsFloats(signal, f), sink.FrameBytes()));
  }
  // 44100 Hz is not among the graph's rates; a stream at 48000 Hz holds it.
  QProcess other;
  const struct {
    const char* what;
    StreamFormat format;
    bool other_plays;
  } refused[] = {
      {"a rate the graph does not allow", Exact(44100, StreamFormat::Sample::kF32, 2), false},
      {"another stream holds the graph", Exact(96000, StreamFormat::Sample::kF32, 2), true},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    if (c.other_plays) {
      other.start(QStringLiteral("pacat"), {QStringLiteral("--raw"), QStringLiteral("--rate=48000"),
                                            QStringLiteral("--format=float32le"), QStringLiteral("--channels=2"),
                                            QStringLiteral("-d"), QStringLiteral("testsink"), QStringLiteral("/dev/zero")});
      ASSERT_TRUE(other.waitForStarted(5000));
      ASSERT_TRUE(server.StreamWithin(5000));
    }
    RtAudioWaveOut device;
    NoteLog log;
    HWAVEOUT h = 0;
    EXPECT_EQ(device.OpenFormat(&h, c.format, &log), WAVERR_BADFORMAT);
    EXPECT_EQ(device.OutputTakes(), "48000 Hz, 32-bit float, 2 channels");
  }
  other.kill();
  other.waitForFinished(5000);
}

// A sink that would have the server convert: another rate, fewer channels,
// a sample format that cannot hold ours. The open is refused and says what
// the sink takes.
TEST(PulseFormats, ASinkThatWouldConvertRefusesSayingWhatItTakes)
{
  OwnServer server(System::kPulse, 48000, 2, "s16le");
  ASSERT_TRUE(server.Start());
  const struct {
    StreamFormat format;
  } cases[] = {
      {Exact(44100, StreamFormat::Sample::kS16, 2)},
      {Exact(48000, StreamFormat::Sample::kS16, 6)},
      {Exact(48000, StreamFormat::Sample::kS24, 2)},
      {Exact(48000, StreamFormat::Sample::kF32, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Describe(c.format));
    RtAudioWaveOut device;
    NoteLog log;
    HWAVEOUT h = 0;
    EXPECT_EQ(device.OpenFormat(&h, c.format, &log), WAVERR_BADFORMAT);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(device.OutputTakes(), "48000 Hz, 16-bit, 2 channels");
  }
  // What it takes it plays.
  RtAudioWaveOut device;
  NoteLog log;
  HWAVEOUT h = 0;
  ASSERT_EQ(device.OpenFormat(&h, Exact(48000, StreamFormat::Sample::kS16, 2), &log), MMSYSERR_NOERROR);
  EXPECT_EQ(device.waveOutClose(h), MMSYSERR_NOERROR);
}

}  // namespace

namespace {

std::optional<OutputDevice> JackOutput(const std::string& name)
{
  for (const OutputDevice& d : SystemOutputs("jack"))
    if (d.name == name)
      return d;
  return std::nullopt;
}

}  // namespace

// One port a channel, connected in order; a server at its own rate.
TEST(JackFormats, EachChannelOnItsPortAt48000And96000Hz)
{
  const struct {
    unsigned rate;
    StreamFormat::Sample sample;
    unsigned channels;
  } cases[] = {
      {48000, StreamFormat::Sample::kS24, 6},
      {96000, StreamFormat::Sample::kF32, 8},
      {96000, StreamFormat::Sample::kS16, 1},
  };
  for (const auto& c : cases) {
    const StreamFormat f = Exact(c.rate, c.sample, c.channels);
    SCOPED_TRACE(Describe(f));
    OwnServer server(System::kJack, static_cast<int>(c.rate));
    ASSERT_TRUE(server.Start());
    wavetest::JackRecorder recorder;
    ASSERT_TRUE(recorder.Start(true, 4, static_cast<int>(c.rate), c.channels));
    const auto output = JackOutput(recorder.Name());
    ASSERT_TRUE(output);
    std::vector<char> signal = Signal(f, c.rate);
    RtAudioWaveOut device;
    device.ChooseDevice(*output);
    PlayOnce(device, f, signal);
    recorder.Stop();
    EXPECT_TRUE(HoldsExactly(Bytes(recorder.Floats()), AsFloats(signal, f), std::size_t{4} * c.channels))
        << "the server reported " << recorder.Xruns() << " late cycles";
  }
}

TEST(JackFormats, AServerAtAnotherRateOrTooFewPortsRefusesSayingWhatItTakes)
{
  OwnServer server(System::kJack, 48000);
  ASSERT_TRUE(server.Start());
  wavetest::JackRecorder recorder;
  ASSERT_TRUE(recorder.Start());
  const auto output = JackOutput(recorder.Name());
  ASSERT_TRUE(output);
  for (const StreamFormat& f : {Exact(44100, StreamFormat::Sample::kS16, 2),
                                Exact(96000, StreamFormat::Sample::kF32, 2),
                                Exact(48000, StreamFormat::Sample::kF32, 3)}) {
    SCOPED_TRACE(Describe(f));
    RtAudioWaveOut device;
    device.ChooseDevice(*output);
    NoteLog log;
    HWAVEOUT h = 0;
    EXPECT_EQ(device.OpenFormat(&h, f, &log), WAVERR_BADFORMAT);
    EXPECT_EQ(device.OutputTakes(), "48000 Hz, 32-bit float, 2 channels");
  }
}

namespace {

// A file's samples as floats, as libsndfile reads them: a 16-bit step over
// 32768, as JACK carries it.
std::vector<float> FloatsOf(const QString& path, int& rate, int& channels)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
  if (!f)
    return {};
  std::vector<float> v(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  sf_readf_float(f, v.data(), info.frames);
  sf_close(f);
  rate = info.samplerate;
  channels = info.channels;
  return v;
}

}  // namespace

// A signal without --rate is made at the server's: what reaches JACK is,
// float for float, its render at that rate, to its last frame.
TEST(JackFormats, PlayOfASignalSoundsAsItsRenderAtTheServersRate)
{
  const struct {
    int rate;
    const char* format;
    const char* outputs;
  } cases[] = {{48000, "s16", "2"}, {96000, "f32", "4"}, {48000, "s24", "6"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + c.format + " " + c.outputs);
    OwnServer server(System::kJack, c.rate);
    ASSERT_TRUE(server.Start());
    QTemporaryDir out;
    const QStringList signal = QStringList{"--signal", "exp-sweep", "--seconds", "1.5", "--format"} << c.format << "--outputs"
                                                                                             << c.outputs;
    const rendertest::Run rendered = rendertest::RunIn(
        out.path(), signal + QStringList{"--rate", QString::number(c.rate), "--render", "r.wav"});
    ASSERT_EQ(rendered.code, 0) << rendered.err.toStdString();
    int rate = 0, channels = 0;
    const std::vector<float> expected = FloatsOf(out.filePath(QStringLiteral("r.wav")), rate, channels);
    ASSERT_EQ(rate, c.rate);

    wavetest::JackRecorder recorder;
    ASSERT_TRUE(recorder.Start(true, 4, c.rate, static_cast<unsigned>(channels)));
    const rendertest::Run played = rendertest::RunIn(
        out.path(), signal + QStringList{"--play", "--quiet", "--device", "jack:quorvox-recorder"});
    QThread::msleep(200);
    EXPECT_EQ(played.code, 0) << played.err.toStdString();
    recorder.Stop();
    EXPECT_TRUE(HoldsExactly(Bytes(recorder.Floats()), Bytes(expected), std::size_t{4} * channels))
        << "the server reported " << recorder.Xruns() << " late cycles";
  }
}

// The classic generator's 44100 Hz, converted: what reaches JACK is its
// render converted offline by the same converter, sample for sample, until
// the play's end cuts the filter's last ringing.
TEST(JackFormats, ClassicPlayAt48000HzSoundsAsItsRenderConverted)
{
  OwnServer server(System::kJack, 48000);
  ASSERT_TRUE(server.Start());
  QTemporaryDir out;
  const QStringList settings = QStringList{"--speed", "slow", "--markers", "--range", "wide", "--seconds", "3.5"};
  const rendertest::Run rendered = rendertest::RunIn(out.path(), QStringList{"--render", "r.wav"} + settings);
  ASSERT_EQ(rendered.code, 0) << rendered.err.toStdString();
  const rendertest::Wav wav = rendertest::ReadWav(out.filePath(QStringLiteral("r.wav")));
  ASSERT_TRUE(wav.read);
  const std::size_t frames = wav.Frames() * 48000 / 44100;
  using rtaudio_backend::RateConverter;
  const std::vector<float> converted =
      RateConverter(44100, 48000, 2, RateConverter::Sample::kFloat32).ConvertAllFloat(wav.samples, frames);

  wavetest::JackRecorder recorder;
  ASSERT_TRUE(recorder.Start(true, 6, 48000));
  const rendertest::Run played =
      rendertest::RunIn(out.path(), QStringList{"--play", "--quiet", "--device", "jack:quorvox-recorder"} + settings);
  QThread::msleep(200);
  EXPECT_EQ(played.code, 0) << played.err.toStdString();
  recorder.Stop();
  const std::vector<char> recorded = Bytes(recorder.Floats());
  // To the last 5 ms of the run: the stop may cut what the filter still holds.
  std::vector<char> body = Bytes(converted);
  body.resize((frames - 240) * 8);
  std::size_t at = 0;
  while (at < recorded.size() && recorded[at] == 0)
    ++at;
  at -= at % 8;
  ASSERT_GE(recorded.size(), at + body.size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), recorded.begin() + static_cast<std::ptrdiff_t>(at)));
  const auto tail = recorded.begin() + static_cast<std::ptrdiff_t>(at + frames * 8 + 48000 / 20 * 8);
  EXPECT_TRUE(tail >= recorded.end() || std::all_of(tail, recorded.end(), [](char b) { return b == 0; }));
}

// What the output cannot take is said in one line, and nothing plays.
TEST(JackFormats, APlayTheOutputCannotTakeSaysWhatItTakes)
{
  OwnServer server(System::kJack, 48000);
  ASSERT_TRUE(server.Start());
  QTemporaryDir out;
  for (const QStringList& asked : {QStringList{"--rate", "44100"}, QStringList{"--outputs", "3"}}) {
    SCOPED_TRACE(asked.join(QLatin1Char(' ')).toStdString());
    const rendertest::Run played =
        rendertest::RunIn(out.path(), QStringList{"--signal", "sine", "--seconds", "1", "--play", "--quiet"} + asked);
    EXPECT_EQ(played.code, 1);
    EXPECT_EQ(played.ErrLines().size(), 1) << played.err.toStdString();
    EXPECT_TRUE(played.err.startsWith("quorvox: the output plays 48000 Hz, 32-bit float, 2 channels and cannot take "))
        << played.err.toStdString();
  }
}

namespace {

// A file's samples as the card takes them: 24 bits in the top of 32, as
// libsndfile reads them as ints, or floats.
std::vector<char> CardBytesOf(const QString& path, bool floats)
{
  SF_INFO info{};
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
  if (!f)
    return {};
  std::vector<char> bytes(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels) * 4);
  if (floats)
    sf_readf_float(f, reinterpret_cast<float*>(bytes.data()), info.frames);
  else
    sf_readf_int(f, reinterpret_cast<int*>(bytes.data()), info.frames);
  sf_close(f);
  return bytes;
}

std::vector<char> FileBytes(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = file.readAll();
  return std::vector<char>(bytes.begin(), bytes.end());
}

}  // namespace

// Bare ALSA: a card that takes 48000 Hz, 6 channels, 32-bit and float gets
// a signal at its rate as its render, sample for sample: 24 bits in 32,
// floats as they are.
TEST(AlsaFormats, PlayOfASignalReachesTheCardAsItsRender)
{
  wavetest::AlsaCard card(48000, 6, "S16_LE S32_LE FLOAT_LE");
  ASSERT_TRUE(card.Ready());
  const wavetest::OnlySystem only(System::kAlsa, card.Dir());
  for (const char* format : {"s24", "f32"}) {
    SCOPED_TRACE(format);
    QFile::remove(card.Played());
    QTemporaryDir out;
    const QStringList signal{"--signal", "exp-sweep", "--seconds", "1", "--outputs", "6", "--format", format};
    const rendertest::Run rendered =
        rendertest::RunIn(out.path(), signal + QStringList{"--rate", "48000", "--render", "r.wav"});
    ASSERT_EQ(rendered.code, 0) << rendered.err.toStdString();
    const std::vector<char> expected =
        CardBytesOf(out.filePath(QStringLiteral("r.wav")), std::string_view(format) == "f32");
    ASSERT_FALSE(expected.empty());
    const rendertest::Run played = rendertest::RunIn(out.path(), signal + QStringList{"--play", "--quiet"});
    EXPECT_EQ(played.code, 0) << played.err.toStdString();
    EXPECT_TRUE(HoldsExactly(FileBytes(card.Played()), expected, 4 * 6));
  }
}

// What the card cannot take is said in one line, and nothing plays.
TEST(AlsaFormats, APlayTheCardCannotTakeSaysWhatItTakes)
{
  const struct {
    int rate;
    int channels;
    const char* formats;
    QStringList asked;
    const char* takes;
  } cases[] = {
      {44100, 2, "S16_LE", {"--rate", "48000"}, "44100 Hz, 16-bit, 2 channels"},
      {48000, 2, "S16_LE", {"--format", "f32"}, "48000 Hz, 16-bit, 2 channels"},
      {48000, 6, "S16_LE S32_LE FLOAT_LE", {"--outputs", "8"}, "48000 Hz, 32-bit float, 6 channels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.join(QLatin1Char(' ')).toStdString());
    wavetest::AlsaCard card(c.rate, c.channels, c.formats);
    ASSERT_TRUE(card.Ready());
    const wavetest::OnlySystem only(System::kAlsa, card.Dir());
    QTemporaryDir out;
    const rendertest::Run played =
        rendertest::RunIn(out.path(), QStringList{"--signal", "sine", "--seconds", "1", "--play", "--quiet"} + c.asked);
    EXPECT_EQ(played.code, 1);
    EXPECT_EQ(played.ErrLines().size(), 1) << played.err.toStdString();
    EXPECT_TRUE(played.err.startsWith(QByteArray("quorvox: the output plays ") + c.takes + " and cannot take "))
        << played.err.toStdString();
    EXPECT_EQ(FileBytes(card.Played()).size(), 0u);
  }
}
