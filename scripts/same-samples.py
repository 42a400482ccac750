#!/usr/bin/python3
"""Whether a recording of a sink holds exactly the start of a rendered WAV file.

same-samples.py RECORDING.raw RENDER.wav MIN_SECONDS

The recording (raw 16-bit stereo at 44100 Hz) is silence, then what played,
then silence again after a stop. What played must equal the render from its
first sound on, byte for byte, for at least MIN_SECONDS: a dropout, a lost
or repeated buffer or a changed sample all fail it.
"""
import struct
import sys

FRAME = 4


def data_chunk(path):
    with open(path, 'rb') as f:
        riff = f.read()
    if riff[:4] != b'RIFF' or riff[8:12] != b'WAVE':
        sys.exit(f'{path}: not a WAV file')
    at = 12
    while at + 8 <= len(riff):
        name, size = riff[at:at + 4], struct.unpack('<I', riff[at + 4:at + 8])[0]
        if name == b'data':
            return riff[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    sys.exit(f'{path}: no data chunk')


def sounding(samples):
    """First and one past the last frame that is not silent."""
    silent = b'\0' * FRAME
    frames = len(samples) // FRAME
    first = next((i for i in range(frames) if samples[i * FRAME:(i + 1) * FRAME] != silent), frames)
    last = next((i for i in range(frames - 1, first - 1, -1) if samples[i * FRAME:(i + 1) * FRAME] != silent), first - 1)
    return first, last + 1


def main():
    recording_path, render_path, min_seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    with open(recording_path, 'rb') as f:
        recording = f.read()
    render = data_chunk(render_path)
    r0, r1 = sounding(recording)
    w0, _ = sounding(render)
    played = r1 - r0
    print(f'same-samples: {played} frames played ({played / 44100:.2f} s) after {r0} silent ones')
    if played < min_seconds * 44100:
        print(f'same-samples: fewer than {min_seconds} s played')
        return 1
    got = recording[r0 * FRAME:r1 * FRAME]
    want = render[w0 * FRAME:(w0 + played) * FRAME]
    if got == want:
        print('same-samples: identical to the render, sample for sample')
        return 0
    if len(want) != len(got):
        print('same-samples: differs from the render: render too short')
        return 1
    first = next(i for i in range(len(got)) if got[i] != want[i]) // FRAME
    print(f'same-samples: differs from the render from frame {first} of what played{what_follows(got, render, w0, first)}')
    return 1


def what_follows(got, render, w0, first):
    """Whether a break at frame `first` of what played is silence put in
    (nothing lost), frames lost, or something else: each has another cause."""
    silent = b'\0' * FRAME
    frames = len(got) // FRAME
    end = first
    while end < frames and got[end * FRAME:(end + 1) * FRAME] == silent:
        end += 1
    zeros = end - first
    if zeros == 0 or end == frames:
        return ''
    probe = got[end * FRAME:min(frames, end + 256) * FRAME]  # 256 frames cannot match by chance
    for skip in range(0, 44101):
        at = (w0 + first + skip) * FRAME
        if render[at:at + len(probe)] == probe:
            if skip == 0:
                return f'; after {zeros} frames of silence it goes on where it broke off: nothing was lost'
            return f'; after {zeros} frames of silence it goes on {skip} frames further: {skip} frames were lost'
    return f'; after {zeros} frames of silence it is not the render within a second'


sys.exit(main())
