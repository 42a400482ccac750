#include "tests/app/window_render.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "controls/dialogs_text.h"
#include "controls/numspin.h"
#include "controls/radiogroup.h"
#include "controls/timer.h"
#include "tests/app/frame_clock.h"
#include "controls/trackbar.h"
#include "devices/waveout_file.h"
#include "engine/globalmem.h"
#include "panel/fquorvox.h"
#include "wavfile/wavfile.h"

namespace {

// Rounds in a row in which the window gave the device nothing to play.
constexpr int kIdleRounds = 3;

// The settings in the order a person working down the window sets them.
void ApplySettings(TfQuorvox& w, const RenderSettings& s)
{
  w.grpChannels->SetItemIndex(s.channels);
  w.gbFrequencyRange->SetItemIndex(s.range);
  if (s.f1)
    w.edtF1->setText(QString::fromStdString(*s.f1));
  if (s.f2)
    w.edtF2->setText(QString::fromStdString(*s.f2));
  w.grpSweepMode->SetItemIndex(s.mode);
  w.grpSweepSpeed->SetItemIndex(s.speed);
  if (s.markers)
    w.chkOctaveMarker->click();
  if (s.db_steps)
    w.tbLowPower->SetPosition(*s.db_steps);
  if (s.left_level)
    w.tkbLeftLevel->SetPosition(*s.left_level);
  if (s.right_level)
    w.tkbRightLevel->SetPosition(*s.right_level);
  if (s.left_off)
    w.chkLeft->click();
  if (s.right_off)
    w.chkRight->click();
  if (s.unlock)
    w.cbLockFreq->click();
  if (s.manual_left)
    w.tkbLeftFrequency->SetPosition(*s.manual_left);
  if (s.manual_right)
    w.tkbRightFrequency->SetPosition(*s.manual_right);
  if (s.chirp) {
    w.nsChirp->SetValue(*s.chirp);
    w.cbChirp->click();
  }
}

}  // namespace

RenderEnd RenderThroughTheWindow(const RenderSettings& settings, const RenderOutput& output)
{
  WavFile file;
  if (!file.Create(settings.path)) {
    output.say(file.Error());
    return RenderEnd::failed;
  }
  TextDialogs dialogs([&](const std::string& line) { output.say(line); });
  GlobalMemory memory;
  FileWaveOut device(file, settings.frames);
  FrameClock clock(kSampleRate);  // in frames: outlives the window's timers
  TfQuorvox window(QuorvoxPlatform{memory, dialogs, device});
  for (TTimer* t : window.findChildren<TTimer*>())
    t->RunOn(&clock);
  if (settings.seed)
    window.SeedNoise(*settings.seed);

  ApplySettings(window, settings);
  window.btnStart->click();
  if (device.Opens() == 0)
    return RenderEnd::refused;  // the window refused to start, and its message said why

  // One buffer at a time, with the window's notifications handled between
  // two, as they would be between two buffers of a sound card. A timer due
  // when a buffer ends fires before the refill that buffer's return asks for.
  int idle = 0;
  for (;;) {
    QCoreApplication::sendPostedEvents();
    if (device.Failed() || !device.IsOpen() || device.AtLimit())
      break;
    const std::int64_t due = clock.UntilNextDue();
    const std::size_t played = device.Play(due < 0 ? SIZE_MAX : static_cast<std::size_t>(due));
    if (device.Failed()) {
      dialogs.SetMuted(true);  // the file's error says it better than the window would
      break;
    }
    clock.AdvanceTo(static_cast<std::int64_t>(device.PlayedFrames()));
    idle = played ? 0 : idle + 1;
    if (idle > kIdleRounds) {
      output.say("the window stopped giving the device sound after " + std::to_string(device.PlayedFrames()) +
                 " frames; no file was written");
      return RenderEnd::failed;
    }
  }
  // The window hears of a failed device first and stops as it would; then
  // closing it stops whatever still plays.
  QCoreApplication::sendPostedEvents();
  bool can_close = true;
  window.FormCloseQuery(&window, can_close);
  QCoreApplication::sendPostedEvents();
  if (!file.Commit()) {
    output.say(file.Error());
    return RenderEnd::failed;
  }
  return RenderEnd::written;
}
