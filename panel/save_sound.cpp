/*
 * Saves a sound to a WAV or FLAC file while the program stays responsive. AskAndSaveClassicSound
 * asks for a length and a path, and SaveClassicSound turns the window's controls into render
 * settings, refusing what cannot be rendered. RenderWithProgress then runs the work on a thread of
 * its own, with progress and the wish to cancel passed between the threads through atomics. A FLAC
 * file takes two passes: a render to a temporary WAV file, then WavToFlac. Failures travel back as
 * text, and an empty text means there is nothing to report.
 */
#include "panel/save_sound.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "controls/numspin.h"
#include "engine/classic_render.h"
#include "panel/fquorvox.h"
#include "wavfile/remove_on_signal.h"
#include "wavfile/sound_file.h"

namespace {

// The dialog counts in int while frames are 64-bit, so progress is scaled to thousandths.
constexpr int kBarSteps = 1000;

bool IsFlac(const QString& path) { return path.endsWith(QStringLiteral(".flac"), Qt::CaseInsensitive); }

// Puts four bytes together, lowest first: 24 02 00 00 in hex gives 0x224 = 548. The top byte is
// made unsigned before its shift so that it cannot run into an int's sign bit.
std::uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

// The samples of the classic render's WAV file (16-bit stereo), written to a
// FLAC file whole. `going` as a render's.
bool WavToFlac(const QString& wav, const QString& flac, std::uint64_t frames,
               const std::function<bool(std::uint64_t done)>& going, std::string& why)
{
  QFile in(wav);
  if (!in.open(QIODevice::ReadOnly)) {
    why = "cannot read the render: " + in.errorString().toStdString();
    return false;
  }
  // The chunks after "RIFF", size, "WAVE", up to "data".
  unsigned char head[12];
  if (in.read(reinterpret_cast<char*>(head), 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    why = "the render is not a WAV file";
    return false;
  }
  // Each round consumes at least a chunk's 8-byte header, so a file without "data" runs out and
  // ends in the error below.
  for (;;) {
    unsigned char chunk[8];
    if (in.read(reinterpret_cast<char*>(chunk), 8) != 8) {
      why = "the render has no samples";
      return false;
    }
    if (std::memcmp(chunk, "data", 4) == 0)
      break;
    // Chunks are padded to an even length, and the padding is not counted in the size: a chunk of
    // 27 bytes is skipped with 28.
    in.seek(in.pos() + Le32(chunk + 4) + (Le32(chunk + 4) & 1));
  }
  SoundFile::Layout layout;  // 44100 Hz, 16-bit stereo, as the render writes
  layout.frames = frames;
  SoundFile out;
  if (!out.Create(flac.toStdString(), layout)) {
    why = out.Error();
    return false;
  }
  RemoveOnSignal remove(out.TemporaryPath());
  constexpr std::size_t kBlock = 8192;
  std::vector<std::int16_t> shorts(kBlock * 2);
  std::vector<std::int32_t> ints(kBlock * 2);
  std::uint64_t done = 0;
  while (done < frames) {
    // The last block takes what is left: 10000 frames go as 8192 and then 1808. A stereo frame of
    // 16-bit samples is 4 bytes, hence the * 4 below.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, frames - done));
    const qint64 got = in.read(reinterpret_cast<char*>(shorts.data()), static_cast<qint64>(want * 4));
    if (got != static_cast<qint64>(want * 4)) {
      why = "the render ended short";
      return false;
    }
    for (std::size_t i = 0; i < want * 2; ++i) {
      const auto* b = reinterpret_cast<const unsigned char*>(&shorts[i]);
      // The cast to 16 bits brings the sign back before widening: bytes FF FF become -1, not
      // 65535.
      ints[i] = static_cast<std::int16_t>(b[0] | b[1] << 8);  // little-endian whatever the machine
    }
    if (!out.WriteInts(ints.data(), want)) {
      why = out.Error();
      return false;
    }
    done += want;
    // Leaves `why` empty, which is how the caller tells a stop from a failure; every failing
    // return sets it.
    if (going && !going(done))
      return false;  // the temporary goes with `out`
  }
  // Committing can fail as well, so success is reported only after it.
  if (!out.Commit()) {
    why = out.Error();
    return false;
  }
  return true;
}

}  // namespace

// Runs `render` on a worker thread and returns once it has ended, with a local event loop keeping
// the dialog alive meanwhile. `render` must not touch widgets, and has to heed a false from
// output.going, or Cancel has no effect.
SaveResult RenderWithProgress(QWidget* parent, const QString& path,
                              const std::function<RenderEnd(const RenderOutput& output)>& render)
{
#ifndef _WIN32
  // Past a file size limit, a failed write and its reason instead of a kill.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::atomic<std::uint64_t> written{0};
  // Starts at 1 and is never stored as 0, because the timer divides by it.
  std::atomic<std::uint64_t> frames{1};
  std::atomic<bool> cancel{false};
  std::string said;  // the worker's until it is joined
  // Keeps the last line said. The string needs no lock, since this thread reads it only after the
  // join.
  RenderOutput output{[&said](const std::string& line) { said = line; },
                      [&](std::uint64_t done, std::uint64_t total) {
                        written.store(done);
                        frames.store(std::max<std::uint64_t>(total, 1));
                        return !cancel.load();
                      }};
  // An exception thrown by the render is kept in the future and comes out of done.get(), after the
  // thread has been joined.
  std::packaged_task<RenderEnd()> task([&] { return render(output); });
  std::future<RenderEnd> done = task.get_future();
  std::thread worker(std::move(task));

  QProgressDialog progress(QStringLiteral("Writing %1").arg(path), QStringLiteral("Cancel"), 0, kBarSteps, parent);
  progress.setWindowTitle(QStringLiteral("Save sound as"));
  progress.setWindowModality(Qt::ApplicationModal);  // one save at a time
  progress.setMinimumDuration(300);
  // Otherwise the dialog would reset and hide itself on reaching its maximum, while the file may
  // still have to be finished.
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (progress.wasCanceled())  // its button, Escape, its window closed
      cancel.store(true);
    // A wait of zero only polls, so the interface is not blocked.
    if (done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      loop.quit();
      return;
    }
    const std::uint64_t total = frames.load();
    // The two counters are stored one after the other and may be read from different reports; the
    // min keeps the value within the bar. 22050 of 44100 frames gives 500.
    progress.setValue(static_cast<int>(std::min(written.load(), total) * kBarSteps / total));
  });
  tick.start(50);
  loop.exec();
  // The loop also ends when the program quits: the render then stops too.
  if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    cancel.store(true);
  // The worker uses this function's locals by reference, so it must be joined before they go.
  // After a cancel this waits until the render next asks whether to go on.
  worker.join();
  SaveResult result;
  result.end = done.get();
  result.said = QString::fromStdString(said);
  // A cancel that came too late, with the file already written, counts as a save.
  result.cancelled = cancel.load() && result.end != RenderEnd::written;
  return result;
}

// Returns an empty string when the dialog is dismissed. The chosen filter decides only where the
// name has neither ending: "tone" under FLAC becomes "tone.flac", but "tone.wav" stays a WAV file.
QString AskSoundFile(QWidget* parent)
{
  const QString wav = QStringLiteral("WAV (*.wav)");
  QString chosen = wav;
  QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save sound as"), QString(),
                                              wav + QStringLiteral(";;FLAC (*.flac)"), &chosen);
  if (!path.isEmpty() && !path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) && !IsFlac(path))
    path += chosen == wav ? QStringLiteral(".wav") : QStringLiteral(".flac");
  return path;
}

// Returns the reason for a failure, and an empty string both for a saved file and for a cancelled
// one. `seconds` may be missing only for a slow sweep; `seed` matters only to the noises.
QString SaveClassicSound(TfQuorvox& window, const QString& path, std::optional<double> seconds, std::uint64_t seed)
{
  ControlsModel& controls = window.Controls();
  // The chirp's next tick would read the rate as its box holds it now.
  controls.SetChirpRate(window.nsChirp->Value());
  const bool flac = IsFlac(path);
  if (!flac && !path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
    return QStringLiteral("cannot tell what to write to \"%1\": a sound file ends in .wav or .flac").arg(path);
  // The folder is deleted with this object, so it has to stay in scope until the encoding is done.
  QTemporaryDir temporary;  // a FLAC file is made from the render's WAV file
  if (flac && !temporary.isValid())
    return QStringLiteral("cannot make a temporary folder: %1").arg(temporary.errorString());
  const QString wav = flac ? temporary.filePath(QStringLiteral("render.wav")) : path;

  // The controls are read here, on the window's thread; the worker sees only these settings.
  RenderSettings settings = SettingsOfControls(controls);
  settings.path = wav.toStdString();
  if (const std::string why = SettingsRefusal(settings); !why.empty())
    return QString::fromStdString(why);
  if (settings.speed == kSpeedWhite || settings.speed == kSpeedPink)
    settings.seed = seed;
  // A shorter length still cuts the sweep off; a longer one gets no more than the whole sweep.
  if (settings.speed == kSpeedSlow && (!seconds || *seconds >= kSlowSweepSeconds)) {
    settings.frames = kSlowSweepFrames;  // it ends by itself
  } else if (!seconds) {
    return QStringLiteral("a length is needed: only a slow sweep ends by itself");
  } else if (const std::optional<std::uint64_t> frames = RenderFrames(*seconds)) {
    settings.frames = *frames;
  } else {
    return QStringLiteral("a length from one frame to %1 s is needed, not %2 s").arg(kMaxRenderSeconds).arg(*seconds);
  }

  // The body runs on the worker. Capturing by reference is sound because RenderWithProgress joins
  // it before returning.
  const SaveResult result = RenderWithProgress(&window, path, [&](const RenderOutput& output) {
        // A FLAC file's bar: the render's half, then the encoding's.
        const std::uint64_t frames = settings.frames;
        // Reporting against twice the frames gives each pass half the bar: with 441000 frames the
        // render ends at 441000 of 882000, and the encoding counts on from there.
        const RenderEnd end = Render(settings, flac ? RenderOutput{output.say, [&](std::uint64_t done, std::uint64_t) {
                                                        return output.going(done, 2 * frames);
                                                      }}
                                                    : output);
        if (end != RenderEnd::written || !flac)
          return end;
        std::string why;
        const auto going = [&](std::uint64_t done) { return output.going(frames + done, 2 * frames); };
        if (!WavToFlac(wav, path, frames, going, why)) {
          if (!why.empty())
            output.say(why);
          // No reason means that going() asked for the stop.
          return why.empty() ? RenderEnd::stopped : RenderEnd::failed;
        }
        return RenderEnd::written;
      });
  if (result.end == RenderEnd::written || result.cancelled)
    return QString();
  return result.said.isEmpty() ? QStringLiteral("the sound could not be saved") : result.said;
}

void AskAndSaveClassicSound(TfQuorvox& window)
{
  const bool slow = window.Controls().Item(controls::Group::speed) == kSpeedSlow;
  bool ok = false;
  // Three decimals with a minimum of 0.001 s; for a slow sweep the whole sweep is both the default
  // and the maximum.
  const double seconds = QInputDialog::getDouble(
      &window, QStringLiteral("Save sound as"),
      slow ? QStringLiteral("Length, s (a slow sweep ends by itself after 45 s):") : QStringLiteral("Length, s:"),
      slow ? kSlowSweepSeconds : 10.0, 0.001, slow ? kSlowSweepSeconds : kMaxRenderSeconds, 3, &ok);
  if (!ok)
    return;
  const QString path = AskSoundFile(&window);
  if (path.isEmpty())
    return;
  // A fresh seed for each save, so two saves of a noise are not made from one fixed seed.
  const QString why = SaveClassicSound(window, path, seconds, std::random_device{}());
  if (!why.isEmpty())
    QMessageBox::warning(&window, QStringLiteral("Save sound as"), why);
}
