/*
 * Shares one mutex-guarded target between ChooseDevice and the factory that makes each stream from
 * it.
 */
#include "devices/waveout_rtaudio.h"

RtAudioWaveOut::RtAudioWaveOut()
    : StreamWaveOut([this] { return MakeSoundStream(target_); }), target_(std::make_shared<SoundTarget>())
{
}

void RtAudioWaveOut::ChooseDevice(const OutputDevice& device)
{
  const std::lock_guard<std::mutex> lock(target_->m);
  target_->chosen = device;
}
