// The machine's own wave output, as the window and a play open it: the
// system's wave-output API on Windows, elsewhere the stream device over the
// sound module (PulseAudio, PipeWire, JACK, ALSA).
#pragma once

#ifdef _WIN32
#include "devices/windows/waveout_winmm.h"
using RealWaveOut = WinMMWaveOut;
#else
#include "devices/waveout_rtaudio.h"
using RealWaveOut = RtAudioWaveOut;
#endif
