// Streamed chunk refill; a Page Up / Page Down nudge takes effect here.
#include "engine/generator.h"

#include <cstring>

void Generator::QueueChunk(WAVEHDR* header)
{
  if (shutoff || all_written)
    return;

  auto* buffer = reinterpret_cast<PBuffer>(header->lpData);
  const std::int32_t frames = static_cast<std::int32_t>(header->dwBufferLength / 4);
  if (speed == speeds::slow && do_markers && current_octave != next_octave) {
    // A silent chunk marks the half-octave crossing; the phases wait.
    std::memset(buffer->data(), 0, header->dwBufferLength);
    current_octave = next_octave;
    view_.ShowLastMarker(fl, ChunkStart(buffers_written));
  } else {
    FillTone(left_sine_table, buffer, fl, left_angle, 0, frames);
    FillTone(right_sine_table, buffer, fr, right_angle, 0, frames);
  }
  last_f = fl;
  WriteHeader(header);
  ++buffers_written;

  switch (speed) {
  case speeds::manual:
    if (direction == directions::up) {
      fl = log_lin == modes::linear ? fl + f_step : fl * f_ratio;
      fr = fl;
    } else if (direction == directions::down) {
      fl = log_lin == modes::linear ? fl - f_step : fl * f_inv_ratio;
      fr = fl;
    }
    direction = directions::holding;
    break;
  case speeds::slow:
    // Without a plan (its memory was refused) the sweep ends with what it has.
    all_written = buffers_written >= slow_sweep_chunks || !chunk_freq;
    if (!all_written) {
      fl = chunk_freq[buffers_written];
      fr = fl;
      next_octave = HalfOctaveIndex(fl);
    }
    break;
  default:
    break;
  }
}
