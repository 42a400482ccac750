// The main window: every control and its handlers, a view of the controls'
// model and of the generator (engine/): each handler reads its control and
// tells the model, and the window shows what the model and the generator
// report. The rules are the model's.
#pragma once

#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "devices/wave.h"
#include "engine/controls_model.h"
#include "engine/controls_report_view.h"
#include "engine/generator.h"
#include "engine/globalmem.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QKeyEvent;
class QCloseEvent;
class QShowEvent;
class QTimer;
class Dialogs;
class TAbGradient;
class TAbNumSpin;
class TRadioGroup;
class TTimer;
class TTrackBar;
class SamplePath;
class WaveOut;

// What the window needs from outside: memory, message boxes, a sound device,
// and whether the generator gets a thread of its own (to play to a sound
// system) or runs on the window's (a render, the simulated device).
struct QuorvoxPlatform {
  GlobalMemory& memory;
  Dialogs& dialogs;
  WaveOut& waveOut;
  bool sample_thread = false;
};

class TfQuorvox : public QWidget, private ControlsReportView, private ControlsView {
  Q_OBJECT

public:
  explicit TfQuorvox(QuorvoxPlatform platform, QWidget* parent = nullptr);
  ~TfQuorvox() override;

  // Controls, in declaration order.
  QFrame* pnlMain = nullptr;
  TRadioGroup* gbFrequencyRange = nullptr;
  TRadioGroup* grpSweepMode = nullptr;
  TRadioGroup* grpSweepSpeed = nullptr;
  QLineEdit* edtF1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edtF2 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* lblFnow = nullptr;
  QGroupBox* grpOctaveMarkers = nullptr;
  QCheckBox* chkOctaveMarker = nullptr;
  QLabel* lblLastMarker = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  TTrackBar* tkbLeftLevel = nullptr;
  TTrackBar* tkbRightLevel = nullptr;
  QLabel* lblLeftLevel = nullptr;
  QLabel* lblRightLevel = nullptr;
  QLabel* Label3 = nullptr;
  TRadioGroup* grpChannels = nullptr;
  QCheckBox* chkLeft = nullptr;
  QCheckBox* chkRight = nullptr;
  QGroupBox* grpSetFrequency = nullptr;
  TTrackBar* tkbLeftFrequency = nullptr;
  TTrackBar* tkbRightFrequency = nullptr;
  QCheckBox* cbLockFreq = nullptr;
  QLabel* lblFMaxR = nullptr;
  QLabel* lblFMinR = nullptr;
  QLabel* lblFMaxL = nullptr;
  QLabel* lblFMinL = nullptr;
  QLabel* lblFLeft = nullptr;
  QLabel* lblFRight = nullptr;
  TTimer* Timer = nullptr;
  TAbGradient* gradient = nullptr;
  QPushButton* btnStart = nullptr;
  QPushButton* btnExit = nullptr;
  TTrackBar* tbLowPower = nullptr;
  QLabel* lblLeftAttn = nullptr;
  QGroupBox* gbChirpControl = nullptr;
  TAbNumSpin* nsChirp = nullptr;
  QCheckBox* cbChirp = nullptr;
  QLabel* lblHzPerSec = nullptr;
  QLabel* lblChirpCum = nullptr;
  TTimer* timerChirp = nullptr;

  // Handlers bound to the controls' events.
  void FormCreate(QObject* Sender);
  void FormCloseQuery(QObject* Sender, bool& CanClose);
  void FormDestroy(QObject* Sender);
  void gbFrequencyRangeClick(QObject* Sender);
  void grpSweepModeClick(QObject* Sender);
  void grpSweepSpeedClick(QObject* Sender);
  void edtF1Change(QObject* Sender);
  void edtF2Change(QObject* Sender);
  void tkbLeftLevelChange(QObject* Sender);
  void tkbRightLevelChange(QObject* Sender);
  void chkLeftClick(QObject* Sender);
  void grpChannelsClick(QObject* Sender);
  void TimerTimer(QObject* Sender);
  void tkbLeftFrequencyChange(QObject* Sender);
  void tkbRightFrequencyChange(QObject* Sender);
  void cbLockFreqClick(QObject* Sender);
  void cbChirpClick(QObject* Sender);
  void timerChirpTimer(QObject* Sender);
  void btnStartClick(QObject* Sender);
  void btnStartKeyDown(QObject* Sender, std::uint16_t& Key, Qt::KeyboardModifiers Shift);
  void btnExitClick(QObject* Sender);

  // Restarts the white noise's random sequence: the same seed, the same noise.
  void SeedNoise(std::uint64_t seed);
  // What --verbose says of the sample thread's priority.
  std::string SamplePriorityNote() const;
  // The model the controls show: the menu's Save sound as renders what it
  // holds, and the Signals panel stops the sound through it.
  ControlsModel& Controls() { return *model_; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  friend class TfQuorvoxProbe;  // tests reach the engine

  // Window: builds every control and binds its events (layout.cpp).
  void CreateControls();
  // Names and readings for screen readers (accessibility.cpp).
  void NameControls();

  void StopOutput() { model_->StopOutput(); }

  // Passes an order to the generator; an Exit that came while it waited
  // closes the window once it is taken.
  void Send(Order order);
  // Input that presses Exit, let through while an order waits.
  bool PressesExit(QObject* receiver, QEvent* event) const;
  // A box, unless the person has asked to exit.
  void Tell(const std::string& text, bool warning = false) override;

  // The view of the controls' model (handlers.cpp); the handlers do not run
  // while it shows.
  void ShowItem(controls::Group group, int index) override;
  void ShowBar(controls::Bar bar, const controls::BarState& state) override;
  void ShowChecked(controls::Box box, bool checked) override;
  void ShowText(controls::Control control, const std::string& text) override;
  void ShowEnabled(controls::Control control, bool enabled) override;
  void ShowVisible(controls::Control control, bool visible) override;
  void ShowTimer(controls::Clock clock, bool enabled) override;
  void ShowMessage(const std::string& text) override;
  QWidget* Widget(controls::Control control) const;

  // The view of the generator (view.cpp): its readings shown when heard,
  // its numbers in the person's locale.
  std::string DecimalPoint() const override;
  void ShowFrequencyNow(long double f, std::int64_t from) override;
  void ShowLastMarker(long double f, std::int64_t from) override;
  void ShowClosed() override;
  void ShowChirpSum(double sum, std::int64_t from) override;

  // Readings wait until the sink plays what they name.
  struct Reading {
    enum class Kind { frequency, marker, chirp_sum } kind;
    long double value;
    std::int64_t from;
  };
  void ShowWhenHeard(const Reading& reading);
  void ShowHeardReadings();  // on the readings' clock
  void ShowReading(const Reading& reading);

  QuorvoxPlatform platform_;

  int showing_ = 0;  // inside a call of the model's view
  std::deque<Reading> readings_;               // in the order made, not yet heard
  QTimer* readings_clock_ = nullptr;
  std::unique_ptr<SamplePath> path_;
  Engine* engine_ = nullptr;  // the path's; read here only what is fixed once made
  std::unique_ptr<ControlsModel> model_;
  bool exit_asked_ = false;  // Exit pressed while an order waited
  bool exit_posted_ = false;
};
