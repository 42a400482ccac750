// Generator state: creation and release of the buffers, headers and tables,
// and the sine-table and oscillator methods over the synthesis library.
#include "engine/generator.h"

#include "synth/sine.h"

namespace {

constexpr std::uint32_t kGlobalFlags = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;  // $2042

}  // namespace

Generator::Generator(GlobalMemory& memory, WaveOut& wave_out, GeneratorView& view, GeneratorHost& host)
    : memory_(memory), wave_out_(wave_out), view_(view), host_(host)
{
}

// A failed allocation is reported but does not end the setup: locking handle 0 gives a null
// pointer, which GeneratorMemoryMissing finds at each start. The blocks stay locked until
// ReleaseGenerator, so the pointers kept here remain usable between runs.
void Generator::CreateGenerator()
{
  GlobalMemory& mem = memory_;

  // A header block holds one WAVEHDR; with 64-bit pointers that is more than
  // the 32 bytes of the 32-bit record, so the block takes the record's size.
  hWave_hdr1 = mem.GlobalAlloc(kGlobalFlags, sizeof(WAVEHDR));
  p_wave_hdr1 = static_cast<WAVEHDR*>(mem.GlobalLock(hWave_hdr1));
  hWave_hdr2 = mem.GlobalAlloc(kGlobalFlags, sizeof(WAVEHDR));
  p_wave_hdr2 = static_cast<WAVEHDR*>(mem.GlobalLock(hWave_hdr2));

  chunk_ms = 250;
  slow_sweep_time = 45000;
  // 45000 / 250 = 180 chunks, which is also the number of entries in the slow sweep's plan.
  slow_sweep_chunks = slow_sweep_time / chunk_ms;

  buffer_bytes = kBufferSamples;
  // The count is in 16-bit samples, hence two bytes for each.
  hBuffer1 = mem.GlobalAlloc(kGlobalFlags, static_cast<std::size_t>(buffer_bytes) * 2);
  p_buffer1 = static_cast<PBuffer>(mem.GlobalLock(hBuffer1));
  hBuffer2 = mem.GlobalAlloc(kGlobalFlags, static_cast<std::size_t>(buffer_bytes) * 2);
  p_buffer2 = static_cast<PBuffer>(mem.GlobalLock(hBuffer2));
  if (hBuffer1 == 0 || hBuffer2 == 0)
    view_.ShowAllocationFailed(GeneratorView::Block::buffers);

  hWave_out = 0;

  left_sine_table = static_cast<PSineTable>(mem.HeapAlloc(sizeof(TSineTable)));
  right_sine_table = static_cast<PSineTable>(mem.HeapAlloc(sizeof(TSineTable)));
  if (!left_sine_table || !right_sine_table)
    view_.ShowAllocationFailed(GeneratorView::Block::tables);

  left_sine_table_valid = false;
  right_sine_table_valid = false;
  locked_frequencies = true;
  // No nudge is pending until a key asks for one, whichever view drives us.
  direction = directions::holding;
  // Differs from the initial amplitude of 0, so LevelsSettled sees a change until a table or noise
  // has been made with the present level.
  present_left_amplitude = -1.0L;
  present_right_amplitude = -1.0L;
  out_level = out_levels::phase_normal;

  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.nChannels = 2;
  pcm.nSamplesPerSec = kSampleRate;
  pcm.nAvgBytesPerSec = kSampleRate * 4;
  pcm.nBlockAlign = 4;
  pcm.wBitsPerSample = 16;
  pcm.cbSize = 0;

  shutoff = false;
  sweep_running = false;
}

// The device must be closed before this, since its headers and samples live in these blocks.
// Handles and pointers are cleared as they go, so a second call finds nothing to free.
void Generator::ReleaseGenerator()
{
  GlobalMemory& mem = memory_;
  shutoff = true;
  mem.GlobalUnlock(hWave_hdr1);
  hWave_hdr1 = mem.GlobalFree(hWave_hdr1);
  mem.GlobalUnlock(hBuffer1);
  hBuffer1 = mem.GlobalFree(hBuffer1);
  mem.GlobalUnlock(hWave_hdr2);
  hWave_hdr2 = mem.GlobalFree(hWave_hdr2);
  mem.GlobalUnlock(hBuffer2);
  hBuffer2 = mem.GlobalFree(hBuffer2);
  p_wave_hdr1 = p_wave_hdr2 = nullptr;
  p_buffer1 = p_buffer2 = nullptr;
  ReleasePlan();  // normally gone with the device's close already
  mem.HeapFree(left_sine_table);
  left_sine_table = nullptr;
  mem.HeapFree(right_sine_table);
  right_sine_table = nullptr;
}

bool Generator::GeneratorMemoryMissing() const
{
  return !p_wave_hdr1 || !p_wave_hdr2 || !p_buffer1 || !p_buffer2 || !left_sine_table || !right_sine_table;
}

void Generator::ValidateLeftTable()
{
  // Without a table the flag stays false, so GeneratorMemoryMissing, not this method, is what
  // tells a caller that nothing can play.
  if (left_sine_table_valid || !left_sine_table)
    return;
  BuildSineTable(left_sine_table, left_amplitude);
  present_left_amplitude = left_amplitude;
  left_sine_table_valid = true;
}

void Generator::ValidateRightTable()
{
  if (right_sine_table_valid || !right_sine_table)
    return;
  // Phase reverse is built into the table as a negative amplitude. The level is remembered below
  // without that sign, because LevelsSettled compares it with the plain setting.
  BuildSineTable(right_sine_table, out_level == out_levels::phase_reverse ? -right_amplitude : right_amplitude);
  present_right_amplitude = right_amplitude;
  right_sine_table_valid = true;
}

void Generator::FillTone(PSineTable table, PBuffer buffer, long double frequency, std::int32_t& phase,
                         std::int32_t first, std::int32_t frames)
{
  // The table's address selects the channel, so callers must pass the member pointer itself. With
  // `first` 0 the left channel starts at sample 0 and the right at sample 1.
  const std::int32_t channel = table == right_sine_table ? 1 : 0;
  FillToneSamples(*table, *buffer, frequency, phase, first + channel, frames);
}

void Generator::SetChannels(out_levels level)
{
  // Both tables are only marked stale here; WomOpen rebuilds them when the next run opens.
  out_level = level;
  left_sine_table_valid = false;
  right_sine_table_valid = false;
}

void Generator::LevelsSettled()
{
  // Compares with the levels last built in, so a setting moved and put back causes no restart.
  // Both flags are cleared before the single restart, whose WomOpen rebuilds just the stale
  // tables.
  const bool leftChanged = present_left_amplitude != left_amplitude;
  const bool rightChanged = present_right_amplitude != right_amplitude;
  if (leftChanged)
    left_sine_table_valid = false;
  if (rightChanged)
    right_sine_table_valid = false;
  if (leftChanged || rightChanged)
    RestartIfRunning();
}
