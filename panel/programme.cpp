// Per-start preparation: the looped buffers, the streamed sweep plan, the
// manual frequency laws, the lock and the chirp. The arithmetic lives in
// synth/; these methods move it in and out of the window's state.
#include "panel/fquorvox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>

#include "platform/numspin.h"
#include "platform/timer.h"
#include "platform/trackbar.h"
#include "synth/noise.h"
#include "synth/numtext.h"
#include "synth/sweep.h"

namespace {

long double LawOf(const TTrackBar& t, std::int32_t f_min, std::int32_t f_max, modes log_lin)
{
  return ManualFrequency(t.Position(), t.Min(), t.Max(), f_min, f_max, log_lin);
}

}  // namespace

int TfQuorvox::PrepareProgramme()
{
  if (!left_sine_table_valid)
    ValidateLeftTable();
  if (!right_sine_table_valid)
    ValidateRightTable();
  chunk_freq = nullptr;  // the last run's plan was released when its device closed

  if (IsLoopedSpeed(speed)) {
    switch (speed) {
      case speeds::white:
        return FillWhiteNoise(p_buffer1);
      case speeds::fast_smooth:
        return FillFastSweep(p_buffer1, 1000);
      case speeds::fast_stepped:
        return FillFastSweep(p_buffer1, 20);
      default:
        return 0;  // pink: no control selects it, and nothing renders it
    }
  }
  if (!IsStreamedSpeed(speed))
    return 0;

  const StreamSteps steps = ComputeStreamSteps(f_min, f_max, slow_sweep_chunks, chunk_ms);
  f_ratio = steps.f_ratio;
  f_inv_ratio = steps.f_inv_ratio;
  f_step = steps.f_step;
  fl = f_min;
  fr = fl;
  if (speed == speeds::manual) {
    tkbLeftFrequencyChange(tkbLeftFrequency);
    tkbRightFrequencyChange(tkbRightFrequency);
  }
  if (speed == speeds::slow) {
    // Released by WomClose. A refused block leaves chunk_freq nil.
    chunk_freq = static_cast<long double*>(
        platform_.memory.HeapAlloc(sizeof(long double) * static_cast<std::size_t>(slow_sweep_chunks)));
    if (chunk_freq) {
      BuildSweepPlan(chunk_freq, slow_sweep_chunks, f_min, log_lin, f_ratio, f_step);
      fl = chunk_freq[0];
      fr = fl;
    }
  }
  current_octave = HalfOctaveIndex(fl);
  next_octave = current_octave;
  p_wave_hdr1->dwBufferLength = static_cast<std::uint32_t>(steps.chunk_bytes);
  p_wave_hdr2->dwBufferLength = static_cast<std::uint32_t>(steps.chunk_bytes);
  return 0;
}

int TfQuorvox::FillFastSweep(PBuffer buffer, int steps)
{
  if (!buffer || !left_sine_table || !right_sine_table)
    return 0;
  const FastSweepResult r =
      FillFastSweepSamples(*buffer, steps, f_min, f_max, log_lin, *left_sine_table, *right_sine_table, buffer_bytes);
  fl = r.fl;
  fr = r.fr;
  f_step = r.f_step;
  f_ratio = r.f_ratio;
  return r.frames;
}

int TfQuorvox::FillWhiteNoise(PBuffer buffer)
{
  present_left_amplitude = left_amplitude;
  present_right_amplitude = right_amplitude;
  if (!buffer)
    return 0;
  return FillWhiteNoiseSamples(*buffer, buffer_bytes, left_amplitude, right_amplitude, out_level, random_source);
}

std::int32_t TfQuorvox::HalfOctaveIndex(long double f) { return ::HalfOctaveIndex(f); }

void TfQuorvox::tkbLeftFrequencyChange(QObject* /*Sender*/)
{
  fl = LawOf(*tkbLeftFrequency, f_min, f_max, log_lin);
  if (cbChirp->isChecked())
    fl = fl + FChirpCum;
  lblFLeft->setText(QString::fromStdString(FormatHz(fl)));
  if (locked_frequencies && tkbLeftFrequency->Position() != tkbRightFrequency->Position()) {
    tkbRightFrequency->SetPosition(tkbLeftFrequency->Position());  // runs tkbRightFrequencyChange
    tkbRightFrequencyChange(tkbRightFrequency);
    fr = fl;  // the right takes the left's value, chirp offset included
  }
}

void TfQuorvox::tkbRightFrequencyChange(QObject* /*Sender*/)
{
  fr = LawOf(*tkbRightFrequency, f_min, f_max, log_lin);
  lblFRight->setText(QString::fromStdString(FormatHz(fr)));
  if (locked_frequencies && tkbLeftFrequency->Position() != tkbRightFrequency->Position()) {
    tkbLeftFrequency->SetPosition(tkbRightFrequency->Position());  // runs tkbLeftFrequencyChange
    tkbLeftFrequencyChange(tkbLeftFrequency);
    fl = fr;  // the left label keeps the offset the left handler showed
  }
}

void TfQuorvox::cbLockFreqClick(QObject* /*Sender*/) { locked_frequencies = cbLockFreq->isChecked(); }

void TfQuorvox::cbChirpClick(QObject* /*Sender*/)
{
  timerChirp->SetEnabled(cbChirp->isChecked());
  if (!cbChirp->isChecked())
    FChirpCum = 0.0;
}

void TfQuorvox::timerChirpTimer(QObject* /*Sender*/)
{
  // Summed in extended precision, stored as a 64-bit float.
  FChirpCum = static_cast<double>(static_cast<long double>(FChirpCum) + nsChirp->Value());
  lblChirpCum->setText(QStringLiteral("Cum:") +
                       QString::fromStdString(FormatGeneral4(FChirpCum, QLocale().decimalPoint().toStdString())));
  tkbLeftFrequencyChange(tkbLeftFrequency);
}
