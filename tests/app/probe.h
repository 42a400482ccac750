// Test access to the window's engine: the state and methods of the generator it runs, and a
// window on recording dialogs and countable memory.
#pragma once

#include <QStringList>

#include <memory>

#include "controls/dialogs.h"
#include "devices/waveout_sim.h"
#include "engine/globalmem.h"
#include "panel/fquorvox.h"
#include "tests/engine/engine_probe.h"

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

#define QV_FIELD(name) auto& name() { return g().name; }
  QV_FIELD(FChirpCum)
  QV_FIELD(left_angle)
  QV_FIELD(right_angle)
  QV_FIELD(left_sine_table)
  QV_FIELD(right_sine_table)
  QV_FIELD(left_sine_table_valid)
  QV_FIELD(right_sine_table_valid)
  QV_FIELD(hWave_hdr1)
  QV_FIELD(hWave_hdr2)
  QV_FIELD(p_wave_hdr1)
  QV_FIELD(p_wave_hdr2)
  QV_FIELD(hBuffer1)
  QV_FIELD(hBuffer2)
  QV_FIELD(p_buffer1)
  QV_FIELD(p_buffer2)
  QV_FIELD(buffer_bytes)
  QV_FIELD(f_min)
  QV_FIELD(f_max)
  QV_FIELD(buffers_written)
  QV_FIELD(buffers_played)
  QV_FIELD(all_written)
  QV_FIELD(fl)
  QV_FIELD(fr)
  QV_FIELD(f_ratio)
  QV_FIELD(f_step)
  QV_FIELD(last_f)
  QV_FIELD(f_inv_ratio)
  QV_FIELD(direction)
  QV_FIELD(current_octave)
  QV_FIELD(next_octave)
  QV_FIELD(do_markers)
  QV_FIELD(hWave_out)
  QV_FIELD(pcm)
  QV_FIELD(sweep_running)
  QV_FIELD(shutoff)
  QV_FIELD(closed)
  QV_FIELD(log_lin)
  QV_FIELD(speed)
  QV_FIELD(range)
  QV_FIELD(out_level)
  QV_FIELD(locked_frequencies)
  QV_FIELD(chunk_freq)
  QV_FIELD(slow_sweep_time)
  QV_FIELD(slow_sweep_chunks)
  QV_FIELD(chunk_ms)
  QV_FIELD(left_amplitude)
  QV_FIELD(right_amplitude)
  QV_FIELD(present_left_amplitude)
  QV_FIELD(present_right_amplitude)
  QV_FIELD(random_source)
#undef QV_FIELD

  void ValidateLeftTable() { g().ValidateLeftTable(); }
  void ValidateRightTable() { g().ValidateRightTable(); }
  void FillTone(PSineTable t, PBuffer b, long double f, std::int32_t& p, std::int32_t s, std::int32_t n)
  {
    g().FillTone(t, b, f, p, s, n);
  }
  bool GeneratorMemoryMissing() { return g().GeneratorMemoryMissing(); }
  void QueueChunk(WAVEHDR* header) { g().QueueChunk(header); }
  void StopOutput() { f_.StopOutput(); }
  void RestartIfRunning() { g().RestartIfRunning(); }
  int PrepareProgramme()
  {
    // As a start takes it: with the manual trackbars as they stand.
    const ControlsModel& m = *f_.model_;
    const auto bar = [&m](controls::Bar b) {
      const controls::BarState& s = m.BarOf(b);
      return ManualControls::Bar{s.position, s.min, s.max};
    };
    g().SetControls({bar(controls::Bar::left_frequency), bar(controls::Bar::right_frequency),
                     m.Checked(controls::Box::chirp)},
                    g().fields);
    return g().PrepareProgramme();
  }
  int FillFastSweep(PBuffer b, int steps) { return g().FillFastSweep(b, steps); }
  int FillWhiteNoise(PBuffer b) { return g().FillWhiteNoise(b); }
  std::int32_t HalfOctaveIndex(long double f) { return g().HalfOctaveIndex(f); }

private:
  Generator& g() { return EngineProbe::Of(*f_.engine_); }
  TfQuorvox& f_;
};

// A window with its own memory, recording dialogs and a simulated device.
struct WindowFixture {
  explicit WindowFixture(SimWaveOut::Pace pace = SimWaveOut::Pace::AtOnce) : device(pace) {}

  GlobalMemory memory;
  RecordingDialogs dialogs;
  SimWaveOut device;
  std::unique_ptr<TfQuorvox> window;

  TfQuorvox& Open()
  {
    window = std::make_unique<TfQuorvox>(QuorvoxPlatform{memory, dialogs, device});
    return *window;
  }
  TfQuorvoxProbe Probe() { return TfQuorvoxProbe(*window); }
};
