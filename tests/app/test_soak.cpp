// A seeded random walk through the whole window on the simulated device:
// every control, typed frequencies, starts and stops, timer ticks, device
// progress and device faults, with the invariants checked after every step.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <random>

#include "controls/numspin.h"
#include "controls/timer.h"
#include "controls/trackbar.h"
#include "tests/app/playback_support.h"

namespace {

// Unset or empty gives 10000 steps. Text that is no number gives 0 through toInt, and then the
// walk is only an opening and an exit.
int StepsWanted()
{
  const QByteArray v = qgetenv("QUORVOX_SOAK_STEPS");
  return v.isEmpty() ? 10000 : v.toInt();
}

// Mixes plain frequencies with what a number field may stumble on: blanks, signs, fractions, and
// both sides of the 32-bit limit (2147483647 and 2147483648).
QString RandomText(std::mt19937& rng)
{
  static const char* const kTexts[] = {"300", "3000", "20", "20000", " 440", "-5", "0", "+17", "1e3", "abc", "",
                                       "  ", "99999999999", "-2147483648", "2147483647", "2147483648", "4.5",
                                       "12 34", "1", "22050", "30000"};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(kTexts)) - 1);
  return QString::fromLatin1(kTexts[pick(rng)]);
}

// All choices are drawn from one generator with a fixed seed, so the step number in a failure
// message leads back to the same choices. Adding, removing or reordering a Roll changes the walk
// from there on.
struct Soak {
  WindowFixture w{SimWaveOut::Pace::Stepped};
  std::mt19937 rng{20261215};
  std::size_t checked = 0;  // samples already range-checked
  int faults = 0;
  int keeps = 0;
  int keepSteps = 0;  // steps until a hanging device recovers

  int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  // Cases are equally likely, so the doubled labels weight the walk: start/stop (14, 15) and
  // device progress (20, 21) each come up 2 times in 24.
  void Step(TfQuorvox& f)
  {
    SimWaveOut& d = w.device;
    switch (Roll(24)) {
    case 0: f.gbFrequencyRange->SetItemIndex(Roll(4)); break;
    case 1: f.grpSweepMode->SetItemIndex(Roll(2)); break;
    case 2: f.grpSweepSpeed->SetItemIndex(Roll(7)); break;
    case 3: f.grpChannels->SetItemIndex(Roll(3)); break;
    case 4: f.edtF1->setText(RandomText(rng)); break;
    case 5: f.edtF2->setText(RandomText(rng)); break;
    case 6: f.tkbLeftLevel->SetPosition(Roll(27)); break;
    case 7: f.tkbRightLevel->SetPosition(Roll(27)); break;
    case 8: f.tbLowPower->SetPosition(1 + Roll(30)); break;
    case 9: (Roll(2) ? f.chkLeft : f.chkRight)->click(); break;
    case 10: f.cbLockFreq->click(); break;
    case 11: f.cbChirp->click(); break;
    // -100.0 to 100.0 in tenths: a roll of 1234 gives (1234 - 1000) / 10 = 23.4.
    case 12: f.nsChirp->SetValue((Roll(2001) - 1000) / 10.0L); break;
    case 13: (Roll(2) ? f.tkbLeftFrequency : f.tkbRightFrequency)->SetPosition(Roll(181)); break;
    case 14:
    case 15: f.btnStartClick(&f); break;
    case 16: {
      std::uint16_t key = Roll(2) ? 33 : 34;
      f.btnStartKeyDown(f.btnStart, key, Qt::NoModifier);
      break;
    }
    case 17: f.TimerTimer(&f); break;
    case 18: f.timerChirpTimer(&f); break;
    case 19: f.chkOctaveMarker->click(); break;
    case 20:
    case 21:
      // Roll(4) is drawn once and the count runs down through 0, so 1 to 4 calls.
      for (int i = Roll(4); i >= 0; --i)
        d.PlayNext();
      break;
    case 22: d.PlayFrames(static_cast<std::size_t>(Roll(30000))); break;
    case 23:
      // Counts draws, including those that lift refusals or find the hang limit used up.
      ++faults;
      switch (Roll(5)) {
      case 0: d.Vanish(); break;
      case 1: d.RefuseOpen(Roll(2) ? WAVERR_BADFORMAT : MMSYSERR_ALLOCATED); break;
      case 2: d.RefuseOpen(0); d.RefuseWrites(0); break;
      case 3: d.RefuseWrites(MMSYSERR_NOMEM); break;
      case 4:
        if (keeps < 3) {  // each stop it catches costs the full bounded wait
          ++keeps;
          // The countdown below already runs in this step, so the buffers are released at the end
          // of the seventh step after it. A second hang drawn meanwhile starts the count again.
          keepSteps = 8;
          d.KeepBuffers(true);
        }
        break;
      }
      break;
    }
    if (keepSteps > 0 && --keepSteps == 0)
      d.KeepBuffers(false);
  }

  // A failed ASSERT only leaves this function; the test's loop must ask HasFatalFailure to stop
  // the walk.
  void Check(TfQuorvox& f, int step)
  {
    Generator& g = w.EngineState();
    const auto& played = w.device.Played();
    for (; checked < played.size(); ++checked)
      ASSERT_GE(played[checked], -32767) << "step " << step;
    ASSERT_EQ(w.device.counts().violations, 0)
        << "step " << step << ": " << w.device.ViolationLog().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(std::isfinite(g.fl) && std::isfinite(g.fr)) << "step " << step;
    // The engine's handle decides which state the window must show. A sweep is ruled out only when
    // idle, since an open device may play with or without one.
    const bool idle = g.hWave_out == 0;
    if (idle) {
      ASSERT_FALSE(g.sweep_running) << "step " << step;
      ASSERT_EQ(f.btnStart->text(), QStringLiteral("&Start")) << "step " << step;
      ASSERT_TRUE(f.edtF1->isEnabled() && f.grpChannels->isEnabled()) << "step " << step;
    } else {
      ASSERT_FALSE(f.edtF1->isEnabled()) << "step " << step;
      ASSERT_EQ(f.btnStart->text(), QStringLiteral("&STOP")) << "step " << step;
    }
  }
};

TEST(Soak, RandomWalkThroughTheWindow)
{
  Soak s;
  TfQuorvox& f = OpenSettled(s.w);
  const int steps = StepsWanted();
  for (int step = 0; step < steps; ++step) {
    s.Step(f);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    s.Check(f, step);
    if (HasFatalFailure())
      return;
  }
  // The walk can end while a hang is still counting down; without this the exit could meet a
  // device that keeps its buffers.
  s.w.device.KeepBuffers(false);
  f.btnExitClick(f.btnExit);
  EXPECT_FALSE(s.w.device.IsOpen());
  // The device is checked before this, so the exit button itself must have closed it. The blocks
  // are counted after, when the window no longer holds any.
  s.w.window.reset();
  EXPECT_EQ(s.w.memory.LiveBlocks(), 0);
  std::printf("soak: %d steps, %d faults injected, %zu frames played, %d opens\n", steps, s.faults,
              s.w.device.PlayedFrames(), s.w.device.counts().opens);
}

}  // namespace
