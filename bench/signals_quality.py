"""The measurement signals' accuracy beside sox's and ffmpeg's: the square's
alias floor and the sine's frequency error over 10 minutes, each measured the
same way on every program's file (32-bit float, mono), and the two-tones'
ratio error, measured the same way on every program's 64-bit float samples
(ours as a render makes them before the file rounds them, ffmpeg's file,
sox's file of its 32-bit integers), as float's own rounding is larger than
any program's error. Prints the Markdown table of docs/signal-quality.md.
Run by bench/signals_quality.sh."""
import argparse
import os
import struct
import subprocess
import tempfile

import numpy as np

RATE = 48000
SQUARE_RATE = 44100
TWO_TONE_SECONDS = 60


def read_float_wav(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if tag == b"data":
            return np.frombuffer(data[at + 8:at + 8 + size], dtype="<f4").astype(np.float64)
        at += 8 + size + (size & 1)
    raise ValueError(path + ": no data chunk")


def render(cmd, out):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return read_float_wav(out)


def commands(quorvox, out, what):
    # The square at 44100 Hz, where its aliases fall between its harmonics
    # (at 48 kHz a naive 1 kHz square's would fall on them).
    rate = SQUARE_RATE if what == "square" else RATE
    sox = ["sox", "-n", "-r", str(rate), "-c", "1", "-b", "32", "-e", "floating-point", out, "synth"]
    ff = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i"]
    ff_tail = ["-c:a", "pcm_f32le", out]
    ours = [quorvox, "--render", out, "--format", "f32", "--outputs", "1", "--rate", str(rate), "--fade", "0",
            "--quiet"]
    if what == "square":
        return {"Quorvox": ours + ["--signal", "square", "--freq", "1000", "--seconds", "1", "--dbfs", "-6"],
                "sox": sox + ["1", "square", "1000", "vol", "0.5"],
                "ffmpeg": ff + ["aevalsrc=0.5*sgn(sin(2*PI*1000*t)):s=%d:d=1" % rate] + ff_tail}
    if what == "sine":
        return {"Quorvox": ours + ["--signal", "sine", "--freq", "997", "--seconds", "600"],
                "sox": sox + ["600", "sine", "997", "vol", "0.1"],
                "ffmpeg": ff + ["sine=frequency=997:sample_rate=%d:duration=600" % RATE] + ff_tail}
    return two_tone_commands(quorvox, out, what)


def two_tone_commands(quorvox, out, what):
    # Raw 64-bit floats, at the same peak (-6 dBFS); ours from the dump, the
    # render's samples before a file's rounding.
    name, f1, f2, r = what
    seconds = str(TWO_TONE_SECONDS)
    a1, a2 = r / (r + 1) * 0.5, 0.5 / (r + 1)
    dump = os.path.join(os.path.dirname(quorvox), "bench", "quorvox_signal_dump")
    return {"Quorvox": ["sh", "-c", '"$0" %s %d %s -6.0206 > "$1"' % (name, RATE, seconds), dump, out],
            "sox": ["sox", "-r", str(RATE), "-c", "2", "-n", "-c", "1", "-b", "64", "-e", "floating-point",
                    "-t", "raw", out, "synth", seconds, "sine", str(f1), "sine", str(f2),
                    "remix", "1v%r,2v%r" % (a1, a2)],
            "ffmpeg": ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                       "aevalsrc=%r*sin(2*PI*%d*t)+%r*sin(2*PI*%d*t):s=%d:d=%s" % (a1, f1, a2, f2, RATE, seconds),
                       "-f", "f64le", "-c:a", "pcm_f64le", out]}


def alias_floor(x):
    # 1 s of a 1 kHz square at 44100 Hz: the harmonics fall on multiples of
    # 1000 of the 1 Hz bins; every other bin is an alias product (or noise).
    spectrum = np.abs(np.fft.rfft(x[:SQUARE_RATE])) ** 2
    k = np.arange(len(spectrum))
    others = spectrum[(k % 1000 != 0) & (k > 0)]
    return 10 * np.log10(others.max() / spectrum[1000])


def frequency_error(x, f=997.0):
    # The phase of the tone in the first and the last second, against the
    # same reference: their difference over the time between is the error.
    n = np.arange(RATE)
    def phase(start):
        ref = np.exp(-2j * np.pi * ((f * (start + n)) % RATE) / RATE)
        return np.angle(np.sum(x[start:start + RATE] * ref))
    last = len(x) - RATE
    d = (phase(last) - phase(0) + np.pi) % (2 * np.pi) - np.pi
    return d / (2 * np.pi) / (last / RATE)


def ratio_error(x, f1, f2, r):
    # Least squares on a sine and a cosine at each of the two exact
    # frequencies, in long double: each tone's amplitude whatever its phase,
    # the render's rounding averaged over its length.
    n = np.arange(len(x), dtype=np.int64)
    pi = np.longdouble("3.14159265358979323846264338327950288")
    columns = []
    for f in (f1, f2):
        w = 2 * pi * (((f * n) % RATE).astype(np.longdouble) / RATE)
        columns += [np.sin(w), np.cos(w)]
    x = x.astype(np.longdouble)
    k = len(columns)
    a = np.array([[np.sum(columns[i] * columns[j]) for j in range(k)] for i in range(k)])
    b = np.array([np.sum(columns[i] * x) for i in range(k)])
    # numpy's solvers stop at float64: elimination by hand.
    for i in range(k):
        for j in range(i + 1, k):
            m = a[j, i] / a[i, i]
            a[j] -= m * a[i]
            b[j] -= m * b[i]
    s = np.zeros(k, dtype=np.longdouble)
    for i in reversed(range(k)):
        s[i] = (b[i] - np.sum(a[i, i + 1:] * s[i + 1:])) / a[i, i]
    amplitude = [np.hypot(s[0], s[1]), np.hypot(s[2], s[3])]
    return float(20 * np.log10(amplitude[0] / amplitude[1] / np.longdouble(r)))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--quorvox", required=True)
    args = p.parse_args()
    with tempfile.TemporaryDirectory(dir="/dev/shm") as d:
        out = os.path.join(d, "out.wav")
        print("| program | square 1 kHz alias floor (dB re fundamental) | sine 997 Hz frequency error over 600 s (Hz) "
              "| smpte ratio error (dB) | din ratio error (dB) | ccif ratio error (dB) |")
        print("| --- | ---: | ---: | ---: | ---: | ---: |")
        rows = {}
        for what in ["square", "sine", ("smpte", 60, 7000, 4.0), ("din", 250, 8000, 4.0), ("ccif", 19000, 20000, 1.0)]:
            for program, cmd in commands(args.quorvox, out, what).items():
                if isinstance(what, tuple):
                    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                    x = np.fromfile(out, dtype="<f8")
                else:
                    x = render(cmd, out)
                if what == "square":
                    v = "%.1f" % alias_floor(x)
                elif what == "sine":
                    v = "%.2e" % frequency_error(x)
                else:
                    v = "%.2e" % ratio_error(x, *what[1:])
                rows.setdefault(program, []).append(v)
        for program, values in rows.items():
            print("| %s | %s |" % (program, " | ".join(values)))


if __name__ == "__main__":
    main()
