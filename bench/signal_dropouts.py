"""What reached the sink of an exact play against its render, frame for
frame: the render's float WAV (any channels) and the recording's raw
interleaved floats in the same channel order. Prints one line:
dropouts, silent frames inserted, frames lost, frames matched of expected.

A dropout is a run of all-silent frames inside the sound (the signal has
none of its own); once they are taken out, the rest must be the render's
frames in order, or the line says where it diverged.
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
    n = min(len(kept), len(ref))
    differs = np.flatnonzero((kept[:n] != ref[:n]).any(axis=1))
    matched = int(differs[0]) if len(differs) else n
    lost = len(ref) - matched
    note = "" if not len(differs) else " (diverged)"
    print(f"{dropouts} | {inserted} | {lost} | {matched} of {len(ref)}{note}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
