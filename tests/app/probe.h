// Test access to the window's engine, and a window on recording dialogs and
// countable memory.
#pragma once

#include <QStringList>

#include <memory>

#include "controls/dialogs.h"
#include "devices/waveout_sim.h"
#include "engine/globalmem.h"
#include "panel/fquorvox.h"
#include "tests/engine/engine_probe.h"

// Lets a test open a real window on parts it controls, then read and change the generator behind
// it. WindowFixture owns those parts and hands them to the window in Open, which has to come
// before Probe. The probe keeps only a reference to the window and forwards to it or to its
// generator, so it shows live state and must not be used once the window is gone.
class RecordingDialogs final : public Dialogs {
public:
  void ShowMessage(const QString& text) override { messages << text; }
  void ShowWarning(const QString& text) override { warnings << text; }
  QStringList messages;
  QStringList warnings;
};

class TfQuorvoxProbe {
public:
  explicit TfQuorvoxProbe(TfQuorvox& f) : f_(f) {}

  Engine& engine() { return *f_.engine_; }
  bool Playing() { return engine().Playing(); }  // the engine's own word: a run under way

private:
  TfQuorvox& f_;
};

// A window with its own memory, recording dialogs and a simulated device.
struct WindowFixture {
  explicit WindowFixture(SimWaveOut::Pace pace = SimWaveOut::Pace::AtOnce) : device(pace) {}

  GlobalMemory memory;
  RecordingDialogs dialogs;
  SimWaveOut device;
  // Declared last so that it is destroyed first: the window gives its blocks back to memory as it
  // goes.
  std::unique_ptr<TfQuorvox> window;

  TfQuorvox& Open()
  {
    window = std::make_unique<TfQuorvox>(QuorvoxPlatform{memory, dialogs, device});
    return *window;
  }
  TfQuorvoxProbe Probe() { return TfQuorvoxProbe(*window); }
  // What the engine made of the window's controls, through the engine's own
  // probe: the generator runs on the window's thread here.
  Generator& EngineState() { return EngineProbe::Of(Probe().engine()); }
};
