// A live picture of what plays: the waveform and the spectrum (Hz, dBFS) of
// the newest samples sent, read from the player's ring a few times a second,
// and their RMS and true peak as numbers. It never touches the sound thread.
#pragma once

#include <QWidget>

#include <vector>

class QTimer;
class ScopeRing;

class ScopeView : public QWidget {
  Q_OBJECT

public:
  ScopeView(const ScopeRing& ring, QWidget* parent = nullptr);

  void SetRate(int rate) { rate_ = rate; }
  void Run(bool on);  // reads the ring while on; off keeps the last picture

  // Of the newest block: RMS as dBFS (a full-scale sine's is 0) and the true
  // peak (4 times oversampled) as dBTP; -inf for silence.
  double RmsDbfs() const { return rms_dbfs_; }
  double TruePeakDbtp() const { return peak_dbtp_; }

  // Frames a second the picture is drawn at.
  static constexpr int kFramesPerSecond = 5;

Q_SIGNALS:
  void Measured();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void Read();

  const ScopeRing& ring_;
  QTimer* clock_;
  int rate_ = 44100;
  std::vector<float> block_;
  std::vector<double> spectrum_db_;  // bins 0 .. N/2
  double rms_dbfs_;
  double peak_dbtp_;
};
