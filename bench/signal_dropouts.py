"""What reached the sink of an exact play against its render, frame for
frame: the render's float WAV (any channels) and the recording's raw
interleaved floats in the same channel order. Prints one line:
dropouts, silent frames inserted, frames lost, frames matched of expected.

A dropout is a run of all-silent frames inside the sound (the signal has
none of its own), or a place where the rest jumps in the render (frames
lost, or played twice); frames lost counts those of the render never
heard. Where the rest cannot be found in the render, the line says it
diverged.
"""
import struct
import sys

import numpy as np


def wav_floats(path):
    data = open(path, "rb").read()
    at, channels = 12, 0
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if tag == b"fmt ":
            channels = struct.unpack("<H", body[2:4])[0]
        if tag == b"data":
            return np.frombuffer(body, dtype="<f4").reshape(-1, channels)
        at += 8 + size + (size & 1)
    sys.exit("no data in " + path)


def find(ref, probe, start, end):
    """Where `probe` stands in ref[start:end], or None."""
    start, end = max(start, 0), min(end, len(ref) - len(probe) + 1)
    if end <= start:
        return None
    for k in np.flatnonzero(ref[start:end, 0] == probe[0, 0]):
        if np.array_equal(ref[start + k: start + k + len(probe)], probe):
            return start + int(k)
    return None


def main(ref_path, rec_path):
    ref = wav_floats(ref_path)
    channels = ref.shape[1]
    rec = np.fromfile(rec_path, dtype="<f4")
    rec = rec[: len(rec) - len(rec) % channels].reshape(-1, channels)
    ref_sound = np.flatnonzero(ref.any(axis=1))
    rec_sound = np.flatnonzero(rec.any(axis=1))
    if len(rec_sound) == 0:
        print("no sound recorded")
        return
    ref = ref[ref_sound[0]: ref_sound[-1] + 1]
    body = rec[rec_sound[0]: rec_sound[-1] + 1]
    silent = ~body.any(axis=1)
    # Runs of silence inside the sound: each a dropout.
    edges = np.diff(silent.astype(np.int8))
    dropouts = int(np.count_nonzero(edges == 1))
    inserted = int(np.count_nonzero(silent))
    kept = body[~silent]
    # Walk the rest along the render; where they part, a stretch was lost
    # (or played twice): find the render again within 2 s ahead or behind.
    i = j = matched = 0
    diverged = False
    reach = 2 * 192000
    while i < len(kept) and j < len(ref):
        n = min(len(kept) - i, len(ref) - j)
        differs = np.flatnonzero((kept[i:i + n] != ref[j:j + n]).any(axis=1))
        if not len(differs):
            matched += n
            break
        d = int(differs[0])
        matched += d
        i, j = i + d, j + d
        at = find(ref, kept[i:i + 64], j - reach, j + reach)
        if at is None:
            diverged = True
            break
        dropouts += 1
        j = at
    lost = len(ref) - matched
    note = " (diverged)" if diverged else ""
    print(f"{dropouts} | {inserted} | {lost} | {matched} of {len(ref)}{note}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
