// The looped programmes rendered once per start: the fast sweep bursts and
// one 1.3 s buffer of white noise, in microseconds and frames per nanosecond.
#include <benchmark/benchmark.h>

#include <memory>

#include "synth/noise.h"
#include "synth/sine.h"
#include "synth/sweep.h"

namespace {

void SetFrameRate(benchmark::State& state, std::int64_t frames)
{
  state.counters["frames/ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(frames) * 1e-9,
                                                   benchmark::Counter::kIsRate);
}

void BM_FillFastSweep(benchmark::State& state)
{
  auto left = std::make_unique<TSineTable>();
  auto right = std::make_unique<TSineTable>();
  auto buffer = std::make_unique<TBuffer>();
  BuildSineTable(left.get(), 0.2512L);
  BuildSineTable(right.get(), -0.2512L);
  const auto steps = static_cast<std::int32_t>(state.range(0));
  std::int32_t frames = 0;
  for (auto _ : state) {
    frames = FillFastSweepSamples(*buffer, steps, 20, 20000, modes::logarithmic, *left, *right, kBufferSamples).frames;
    benchmark::ClobberMemory();
  }
  SetFrameRate(state, frames);
}
BENCHMARK(BM_FillFastSweep)->Arg(1000)->Arg(20)->Unit(benchmark::kMicrosecond);

// Arguments: the kernel, and the amplitude in percent of full scale (full
// scale meets the most near-halves that are finished exactly).
void BM_FillWhiteNoise(benchmark::State& state)
{
  const auto kernel = static_cast<NoiseKernel>(state.range(0));
  if (!NoiseKernelAvailable(kernel)) {
    state.SkipWithError("kernel not available on this processor");
    return;
  }
  auto buffer = std::make_unique<TBuffer>();
  RandomSource random(1);
  const long double amplitude = static_cast<long double>(state.range(1)) / 100.0L;
  for (auto _ : state) {
    FillWhiteNoiseSamples(*buffer, kBufferSamples, amplitude, amplitude, out_levels::phase_normal, random, kernel);
    benchmark::ClobberMemory();
  }
  SetFrameRate(state, kBufferSamples / 2);
}
BENCHMARK(BM_FillWhiteNoise)
    ->ArgNames({"kernel", "level%"})
    ->Args({static_cast<int>(NoiseKernel::automatic), 25})
    ->Args({static_cast<int>(NoiseKernel::automatic), 100})
    ->Args({static_cast<int>(NoiseKernel::avx2), 25})
    ->Args({static_cast<int>(NoiseKernel::sse2), 25})
    ->Args({static_cast<int>(NoiseKernel::portable), 25})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
