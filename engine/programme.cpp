// Per-start preparation: the looped buffers, the streamed sweep plan, the
// manual frequency laws, the lock and the chirp. The arithmetic lives in
// synth/; these methods move it in and out of the generator's state.
#include "engine/generator.h"

#include "synth/noise.h"
#include "synth/sweep.h"

int Generator::PrepareProgramme()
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
    LeftFrequencyChanged();
    RightFrequencyChanged();
  }
  if (speed == speeds::slow) {
    // Released by WomClose. A refused block leaves chunk_freq nil.
    chunk_freq = static_cast<long double*>(
        memory_.HeapAlloc(sizeof(long double) * static_cast<std::size_t>(slow_sweep_chunks)));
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

int Generator::FillFastSweep(PBuffer buffer, int steps)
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

int Generator::FillWhiteNoise(PBuffer buffer)
{
  present_left_amplitude = left_amplitude;
  present_right_amplitude = right_amplitude;
  if (!buffer)
    return 0;
  return FillWhiteNoiseSamples(*buffer, buffer_bytes, left_amplitude, right_amplitude, out_level, random_source);
}

std::int32_t Generator::HalfOctaveIndex(long double f) { return ::HalfOctaveIndex(f); }

long double Generator::ManualLaw(const ManualControls::Bar& bar) const
{
  return ManualFrequency(bar.position, bar.min, bar.max, f_min, f_max, log_lin);
}

// With the lock on, moving one trackbar moves the other to the same place;
// the view is told where, and does not report that move back.
void Generator::LeftFrequencyChanged()
{
  fl = ManualLaw(manual.left);
  if (manual.chirp)
    fl = fl + FChirpCum;
  view_.ShowManualFrequency(GeneratorView::Side::left, fl);
  if (locked_frequencies && manual.left.position != manual.right.position) {
    manual.right.position = manual.left.position;
    view_.ShowManualPosition(GeneratorView::Side::right, manual.right.position);
    RightFrequencyChanged();
    fr = fl;  // the right takes the left's value, chirp offset included
  }
}

void Generator::RightFrequencyChanged()
{
  fr = ManualLaw(manual.right);
  view_.ShowManualFrequency(GeneratorView::Side::right, fr);
  if (locked_frequencies && manual.left.position != manual.right.position) {
    manual.left.position = manual.right.position;
    view_.ShowManualPosition(GeneratorView::Side::left, manual.left.position);
    LeftFrequencyChanged();
    fl = fr;  // the left label keeps the offset the left handler showed
  }
}

void Generator::ChirpSwitched(bool on)
{
  manual.chirp = on;
  if (!on)
    FChirpCum = 0.0;
}

void Generator::ChirpTick(long double step)
{
  // Summed in extended precision, stored as a 64-bit float.
  FChirpCum = static_cast<double>(static_cast<long double>(FChirpCum) + step);
  // A sum that changes what sounds is heard from the next chunk on.
  const bool heard = sweep_running && speed == speeds::manual;
  view_.ShowChirpSum(FChirpCum, heard ? ChunkStart(buffers_written) : -1);
  LeftFrequencyChanged();
}
