// The generator's state after the window's creation and release, and
// refused memory.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/app/probe.h"

namespace {

TEST(Generator, StateAfterCreation)
{
  WindowFixture w;
  w.Open();
  Generator& g = w.EngineState();
  EXPECT_FALSE(g.left_sine_table_valid);
  EXPECT_FALSE(g.right_sine_table_valid);
  EXPECT_EQ(g.present_left_amplitude, -1.0L);
  EXPECT_EQ(g.present_right_amplitude, -1.0L);
  EXPECT_EQ(g.hWave_out, 0);
  EXPECT_FALSE(g.sweep_running);
  EXPECT_FALSE(g.shutoff);
  EXPECT_EQ(g.chunk_freq, nullptr);
  EXPECT_TRUE(g.locked_frequencies);
  EXPECT_EQ(g.out_level, out_levels::phase_normal);
  EXPECT_EQ(g.chunk_ms, 250);
  EXPECT_EQ(g.slow_sweep_time, 45000);
  EXPECT_EQ(g.slow_sweep_chunks, 180);
  EXPECT_EQ(g.buffer_bytes, 114660);

  const WAVEFORMATEX& pcm = g.pcm;
  EXPECT_EQ(pcm.wFormatTag, 1);
  EXPECT_EQ(pcm.nChannels, 2);
  EXPECT_EQ(pcm.nSamplesPerSec, 44100u);
  EXPECT_EQ(pcm.nAvgBytesPerSec, 176400u);
  EXPECT_EQ(pcm.nBlockAlign, 4);
  EXPECT_EQ(pcm.wBitsPerSample, 16);
  EXPECT_EQ(pcm.cbSize, 0);

  // Headers and buffers exist, zero-filled, tables exist.
  ASSERT_NE(g.p_wave_hdr1, nullptr);
  ASSERT_NE(g.p_wave_hdr2, nullptr);
  ASSERT_NE(g.p_buffer1, nullptr);
  ASSERT_NE(g.p_buffer2, nullptr);
  EXPECT_EQ(g.p_wave_hdr1->dwBufferLength, 0u);
  for (const audio_sample s : *g.p_buffer1)
    ASSERT_EQ(s, 0);
  for (const audio_sample s : *g.p_buffer2)
    ASSERT_EQ(s, 0);
  EXPECT_NE(g.left_sine_table, nullptr);
  EXPECT_NE(g.right_sine_table, nullptr);
  EXPECT_FALSE(g.GeneratorMemoryMissing());
  EXPECT_TRUE(w.dialogs.messages.isEmpty());
}

TEST(Generator, ReleaseGivesBackEverything)
{
  WindowFixture w;
  w.Open();
  EXPECT_EQ(w.memory.LiveBlocks(), 6);  // two headers, two buffers, two tables
  w.window.reset();
  EXPECT_EQ(w.memory.LiveBlocks(), 0);
}

struct RefusalCase {
  const char* name;
  std::size_t refusedSize;  // requests of this size are refused
  const char* message;
};

TEST(Generator, RefusedMemoryIsToldOnceAndTheWindowStillOpens)
{
  const RefusalCase cases[] = {
      {"output buffers", sizeof(TBuffer), "Failed to get memory for output buffers"},
      {"sine tables", sizeof(TSineTable), "Failed to get memory for sine-wave tables"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowFixture w;
    w.memory.SetRefusal([&](std::size_t bytes) { return bytes == c.refusedSize; });
    TfQuorvox& f = w.Open();
    EXPECT_EQ(w.dialogs.messages, QStringList{QString::fromLatin1(c.message)});
    EXPECT_TRUE(w.EngineState().GeneratorMemoryMissing());
    f.show();
    EXPECT_TRUE(f.isVisible());
    // A table that is not there is never built.
    Generator& g = w.EngineState();
    g.ValidateLeftTable();
    g.ValidateRightTable();
    w.window.reset();
    EXPECT_EQ(w.memory.LiveBlocks(), 0);
  }
}

}  // namespace
