// Oscillator throughput in samples per nanosecond over one streamed chunk,
// beside a plain strided store (the ceiling) and the plain masked loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "synth/sine.h"

namespace {

constexpr int kChunkFrames = 11025;

void SetRate(benchmark::State& state)
{
  state.counters["samples/ns"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kChunkFrames * 1e-9, benchmark::Counter::kIsRate);
}

// Frequency in Hz, then the kernel (0 automatic, 1 portable, 2 AVX2, 3 AVX-512).
void BM_FillTone(benchmark::State& state)
{
  const auto kernel = static_cast<ToneKernel>(state.range(1));
  if (!ToneKernelAvailable(kernel)) {
    state.SkipWithError("this processor does not run the kernel");
    return;
  }
  auto table = std::make_unique<TSineTable>();
  auto buffer = std::make_unique<TBuffer>();
  BuildSineTable(table.get(), 0.5L);
  const long double f = static_cast<long double>(state.range(0));
  std::int32_t phase = 0;
  for (auto _ : state) {
    FillToneSamplesWith(kernel, *table, *buffer, f, phase, 0, kChunkFrames);
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_FillTone)->Args({1000, 0})->Args({997, 0})->Args({997, 1})->Args({997, 2})->Args({997, 3});

// The same work written the plain way: add, then mask, per sample.
void BM_FillTonePlainLoop(benchmark::State& state)
{
  auto table = std::make_unique<TSineTable>();
  auto buffer = std::make_unique<TBuffer>();
  BuildSineTable(table.get(), 0.5L);
  const std::uint32_t inc = static_cast<std::uint32_t>(PhaseIncrement(static_cast<long double>(state.range(0))));
  std::uint32_t phase = 0;
  for (auto _ : state) {
    audio_sample* out = buffer->data();
    for (int i = 0; i < kChunkFrames; ++i) {
      out[2 * i] = (*table)[phase >> 15];
      phase = (phase + inc) & 0x3FFFFFFFu;
    }
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_FillTonePlainLoop)->Arg(997);

// Ceiling: a strided int16 store of the same count.
void BM_StridedStore(benchmark::State& state)
{
  auto buffer = std::make_unique<TBuffer>();
  audio_sample v = 0;
  for (auto _ : state) {
    audio_sample* out = buffer->data();
    for (int i = 0; i < kChunkFrames; ++i)
      out[2 * i] = static_cast<audio_sample>(v + i);
    ++v;
    benchmark::ClobberMemory();
  }
  SetRate(state);
}
BENCHMARK(BM_StridedStore);

void BM_BuildSineTable(benchmark::State& state)
{
  auto table = std::make_unique<TSineTable>();
  for (auto _ : state) {
    BuildSineTable(table.get(), 0.2512L);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BuildSineTable)->Unit(benchmark::kMicrosecond);

}  // namespace
