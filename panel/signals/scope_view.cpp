/*
 * Reads the newest block from the ring on a timer, measures it, and draws it as a trace and a
 * spectrum. Read does the measuring and keeps the results in block_, spectrum_db_ and the two
 * levels; it then asks for a repaint and emits Measured. paintEvent takes no samples itself, so a
 * repaint between two reads shows the same block again. Both run on the window's thread, so the
 * results need no lock.
 */
#include "panel/signals/scope_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <complex>
#include <limits>

#include "panel/signals/scope_ring.h"
// Qt takes the word for a macro; the signals' namespace needs it back.
#undef signals
#include "synth/signals/periodic_fft.h"

namespace {

// Must stay within half of ScopeRing::kSize, 16384, as Newest asks, and hold at least the 1024
// samples the trace shows. At 44100 Hz the bins lie 10.8 Hz apart.
constexpr std::size_t kBlock = 4096;
constexpr std::size_t kOversample = 4;
constexpr double kFloorDb = -140;
constexpr double kLowHz = 20;

double Db(double amplitude)
{
  return amplitude > 0 ? 20 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

}  // namespace

ScopeView::ScopeView(const ScopeRing& ring, QWidget* parent)
    : QWidget(parent), ring_(ring), clock_(new QTimer(this)),
      rms_dbfs_(-std::numeric_limits<double>::infinity()), peak_dbtp_(rms_dbfs_)
{
  setMinimumSize(360, 240);
  setAccessibleName(QStringLiteral("Waveform and spectrum"));
  clock_->setInterval(1000 / kFramesPerSecond);
  connect(clock_, &QTimer::timeout, this, &ScopeView::Read);
}

void ScopeView::Run(bool on)
{
  if (on)
    clock_->start();
  else
    clock_->stop();
}

void ScopeView::Read()
{
  // With too few samples block_ is left as it was, so the last picture and levels stay after the
  // ring is cleared.
  if (!ring_.Newest(kBlock, block_))
    return;
  // RMS; a sine's RMS times sqrt(2) is its amplitude, 0 dBFS at full scale.
  double sum = 0;
  for (float v : block_)
    sum += static_cast<double>(v) * v;
  // A full-scale sine has a mean square of 0.5, doubled to 1, so 0 dBFS; a full-scale square wave
  // reads 3 dB more.
  rms_dbfs_ = Db(std::sqrt(2 * sum / kBlock));

  // Spectrum with a Hann window, scaled so a full-scale sine's line is 0 dBFS.
  std::vector<std::complex<double>> x(kBlock);
  double window_sum = 0;
  for (std::size_t n = 0; n < kBlock; ++n) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(n) / kBlock);
    window_sum += w;
    x[n] = w * block_[n];
  }
  signals::Fft(x);
  spectrum_db_.resize(kBlock / 2 + 1);
  // A full-scale sine on a bin gives 1024 there, its other half being in the mirror bin; twice
  // that over the window's sum, 2048, is 1, or 0 dB. The floor replaces the -inf of an empty bin,
  // which could not be drawn.
  for (std::size_t k = 0; k <= kBlock / 2; ++k)
    spectrum_db_[k] = std::max(kFloorDb, Db(2 * std::abs(x[k]) / window_sum));

  // True peak: the block interpolated 4 times by zero-padding its spectrum;
  // its ends, where the block wraps round, are left out.
  std::vector<std::complex<double>> y(kBlock);
  for (std::size_t n = 0; n < kBlock; ++n)
    y[n] = block_[n];
  signals::Fft(y);
  std::vector<std::complex<double>> up(kBlock * kOversample);
  // The upper half holds the negative frequencies and must go to the far end: bins 2048 to 4095
  // land at 14336 to 16383, with zeros between.
  for (std::size_t k = 0; k < kBlock / 2; ++k) {
    up[k] = y[k];
    up[up.size() - kBlock / 2 + k] = y[kBlock / 2 + k];
  }
  signals::Fft(up, true);
  double peak = 0;
  for (std::size_t n = kOversample * 64; n < up.size() - kOversample * 64; ++n)
    peak = std::max(peak, std::abs(up[n].real()) / kBlock);
  peak_dbtp_ = Db(peak);
  update();
  emit Measured();
}

void ScopeView::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.fillRect(rect(), QColor(16, 24, 32));
  const int h = height();
  const QRectF wave(40, 4, width() - 44, h * 0.4 - 8);
  const QRectF spectrum_area(40, h * 0.4 + 4, width() - 44, h * 0.6 - 20);
  p.setPen(QColor(70, 90, 110));
  p.drawRect(wave);
  p.drawRect(spectrum_area);
  QFont small = font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  p.setFont(small);

  // Grid: dBFS every 20 dB, Hz by decades.
  const double nyquist = rate_ / 2.0;
  const auto x_of = [&](double hz) {
    return spectrum_area.left() + spectrum_area.width() * std::log(hz / kLowHz) / std::log(nyquist / kLowHz);
  };
  const auto y_of = [&](double db) { return spectrum_area.top() + spectrum_area.height() * (db / kFloorDb); };
  p.setPen(QColor(50, 65, 80));
  for (double db = 0; db >= kFloorDb; db -= 20) {
    p.drawLine(QPointF(spectrum_area.left(), y_of(db)), QPointF(spectrum_area.right(), y_of(db)));
    // The floor's number stands above its line, clear of the unit below it.
    const QRectF at = db == kFloorDb ? QRectF(0, y_of(db) - 14, 38, 14) : QRectF(0, y_of(db) - 8, 38, 16);
    p.drawText(at, Qt::AlignRight | Qt::AlignVCenter, QString::number(db));
  }
  for (double hz : {100.0, 1000.0, 10000.0}) {
    p.drawLine(QPointF(x_of(hz), spectrum_area.top()), QPointF(x_of(hz), spectrum_area.bottom()));
    p.drawText(QRectF(x_of(hz) - 30, spectrum_area.bottom() + 1, 60, 14), Qt::AlignCenter,
               hz >= 1000 ? QStringLiteral("%1 kHz").arg(hz / 1000) : QStringLiteral("%1 Hz").arg(hz));
  }
  p.drawText(QRectF(0, spectrum_area.bottom() + 1, 38, 14), Qt::AlignRight, QStringLiteral("dBFS"));

  // Before the first full block there is only the grid; the trace below would index before the
  // start of an empty block.
  if (block_.empty())
    return;
  p.setRenderHint(QPainter::Antialiasing);
  // The newest 1024 samples, full scale at the box's edges.
  QPainterPath trace;
  const std::size_t shown = 1024;
  for (std::size_t i = 0; i < shown; ++i) {
    const double v = block_[block_.size() - shown + i];
    const QPointF at(wave.left() + wave.width() * static_cast<double>(i) / (shown - 1),
                     wave.center().y() - v * wave.height() / 2);
    if (i == 0)
      trace.moveTo(at);
    else
      trace.lineTo(at);
  }
  p.setPen(QPen(QColor(120, 220, 140), 1));
  p.drawPath(trace);

  QPainterPath line;
  bool begun = false;
  // Bin 0 has no place on a logarithmic axis. At 44100 Hz bin 1, 10.8 Hz, is skipped below and the
  // line begins at bin 2, 21.5 Hz.
  for (std::size_t k = 1; k < spectrum_db_.size(); ++k) {
    const double hz = static_cast<double>(k) * rate_ / kBlock;
    if (hz < kLowHz)
      continue;
    const QPointF at(x_of(hz), y_of(spectrum_db_[k]));
    if (!begun)
      line.moveTo(at);
    else
      line.lineTo(at);
    begun = true;
  }
  p.setPen(QPen(QColor(240, 200, 90), 1));
  p.drawPath(line);
}
