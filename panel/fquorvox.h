// The main window, which is also the generator: it holds every control, all
// generator state and all handlers for the program's whole life.
#pragma once

#include <QWidget>

#include <cstdint>

#include "platform/globalmem.h"
#include "platform/wave.h"
#include "synth/random.h"
#include "synth/types.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QKeyEvent;
class QCloseEvent;
class QShowEvent;
class Dialogs;
class TAbGradient;
class TAbNumSpin;
class TRadioGroup;
class TTimer;
class TTrackBar;
class WaveOut;

// What the window needs from outside: memory, message boxes, a sound device.
struct QuorvoxPlatform {
  GlobalMemory& memory;
  Dialogs& dialogs;
  WaveOut& waveOut;
};

class TfQuorvox : public QWidget {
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
  void SeedNoise(std::uint64_t seed) { random_source.Seed(seed); }

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* e) override;  // device notifications arrive here

private:
  friend class TfQuorvoxProbe;  // tests read the generator state

  // Window: builds every control and binds its events (layout.cpp).
  void CreateControls();
  // Names and readings for screen readers (accessibility.cpp).
  void NameControls();

  // Generator state: creation and release steps (generator.cpp).
  void CreateGenerator();
  void ReleaseGenerator();
  // True when a buffer, header or table was refused at creation: nothing may start.
  bool GeneratorMemoryMissing() const;

  // Sine tables and oscillator (generator.cpp).
  void ValidateLeftTable();
  void ValidateRightTable();
  void FillTone(PSineTable table, PBuffer buffer, long double frequency, std::int32_t& phase,
                std::int32_t first, std::int32_t frames);

  // Levels (levels.cpp).
  void SetLevels();

  // Sweeps and looped programmes (programme.cpp).
  int PrepareProgramme();
  int FillFastSweep(PBuffer buffer, int steps);
  int FillWhiteNoise(PBuffer buffer);
  std::int32_t HalfOctaveIndex(long double f);

  // Playback control and refill (output/).
  void StartOutput();
  void StopOutput();
  void RestartIfRunning();
  void WomOpen();
  void WomDone(WAVEHDR* header);
  void WomClose();
  void QueueChunk(WAVEHDR* header);
  void WomFailed(MMRESULT code);
  void ShutDevice();    // reset, then wait (bounded) for the close
  void FinishClosing();  // at exit: a device still closing, or hung
  void WaitForClose();
  void AbandonDevice();
  void ReleaseAbandonedDevice();
  void WriteHeader(WAVEHDR* header);  // counts what the device holds
  bool ReadFrequencies(QString& refusal);
  void ReleasePlan();

  QuorvoxPlatform platform_;

  // Generator state, in declared order; all zero before FormCreate runs.
  double FChirpCum = 0.0;               // accumulated chirp offset, Hz
  std::int32_t left_angle = 0;          // streamed phase, 30-bit fraction of a period
  std::int32_t right_angle = 0;
  PSineTable left_sine_table = nullptr;
  PSineTable right_sine_table = nullptr;  // its address marks the right channel
  bool left_sine_table_valid = false;
  bool right_sine_table_valid = false;
  HGLOBAL hWave_hdr1 = 0;
  HGLOBAL hWave_hdr2 = 0;
  WAVEHDR* p_wave_hdr1 = nullptr;
  WAVEHDR* p_wave_hdr2 = nullptr;
  HGLOBAL hBuffer1 = 0;
  HGLOBAL hBuffer2 = 0;
  PBuffer p_buffer1 = nullptr;
  PBuffer p_buffer2 = nullptr;
  std::int32_t buffer_bytes = 0;        // capacity in 16-bit samples, not bytes
  std::int32_t f_min = 0;               // Hz
  std::int32_t f_max = 0;               // Hz
  std::int32_t buffers_written = 0;
  std::int32_t buffers_played = 0;
  bool all_written = false;
  long double fl = 0.0L;                // Hz
  long double fr = 0.0L;                // Hz
  long double f_ratio = 0.0L;
  long double f_step = 0.0L;            // Hz
  long double last_f = 0.0L;            // Hz
  long double f_inv_ratio = 0.0L;
  directions direction = directions::up;
  std::int32_t current_octave = 0;
  std::int32_t next_octave = 0;
  bool do_markers = false;
  HWAVEOUT hWave_out = 0;
  int held_by_device = 0;               // headers written and not yet handed back
  bool waiting_for_close = false;       // inside the bounded wait of a stop
  MMRESULT device_failure = 0;          // the device failed; told once it has closed
  HWAVEOUT abandoned_out = 0;           // a device that kept its buffers through a stop
  WAVEFORMATEX pcm{};
  bool sweep_running = false;
  bool shutoff = false;
  bool closed = false;
  modes log_lin = modes::logarithmic;
  speeds speed = speeds::fast_stepped;
  ranges range = ranges::lf;
  out_levels out_level = out_levels::phase_normal;
  bool locked_frequencies = false;
  long double* chunk_freq = nullptr;    // slow sweep plan, slow_sweep_chunks entries
  std::int32_t slow_sweep_time = 0;     // ms
  std::int32_t slow_sweep_chunks = 0;
  std::int32_t chunk_ms = 0;
  long double left_amplitude = 0.0L;    // linear factor of full scale
  long double right_amplitude = 0.0L;
  long double present_left_amplitude = 0.0L;
  long double present_right_amplitude = 0.0L;

  // White noise draws from it; seeded once from the clock when the window is
  // made. Tests (and a headless render) reseed it for repeatable noise.
  RandomSource random_source;
};
