"""Purity of Quorvox's tones beside other synthesisers, and the pictures in docs/.

Renders each tone with `quorvox --render`, sox, ffmpeg and GStreamer, and
computes an ideal 16-bit sine for reference, then measures on the left
channel: the spurious-free dynamic range and where its spur sits, THD+N, and
how far the played frequency is from the one asked for. Prints the tables in
Markdown. Run through bench/signal-quality.sh, which installs what this
needs; never run by ./test.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

import quality_plots

RATE = 44100
FULL_SCALE = 32767
TONES = (100, 997, 1000, 5000, 15000)
LEVELS = (0, 12)  # attenuation steps of 1 dB (the default 20 steps per 20 dB)
FRAMES = 1 << 18  # 5.9 s analysed, after a 0.5 s start that is skipped
SKIP = RATE // 2
SECONDS = 7
PROGRAMS = ("Quorvox", "sox", "ffmpeg", "GStreamer", "ideal 16-bit")


def amplitude_of(level):
    return 10.0 ** (-level / 20.0)


def read_left(path):
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE:
            sys.exit(f"signal-quality: {path} is not 16-bit {RATE} Hz")
        data = np.frombuffer(w.readframes(w.getnframes()), "<i2")
        return data.reshape(-1, w.getnchannels())[:, 0].astype(np.float64)


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"signal-quality: failed: {' '.join(cmd)}\n{done.stderr}")


class Renderer:
    """Writes one tone per program into a scratch directory and reads it back."""

    def __init__(self, quorvox, scratch):
        self.quorvox = quorvox
        self.scratch = scratch
        self.ffmpeg_native = None

    def quorvox_render(self, name, *settings):
        out = os.path.join(self.scratch, name)
        run([self.quorvox, "--render", out, "--quiet", *settings])
        return out

    def tone(self, program, frequency, level):
        a = amplitude_of(level)
        out = os.path.join(self.scratch, "tone.wav")
        if program == "Quorvox":
            self.quorvox_render("tone.wav", "--speed", "no-sweep", "--f1", str(frequency), "--level", str(level),
                                "--seconds", str(SECONDS))
        elif program == "sox":
            # sox dithers by default when it writes 16 bits.
            run(["sox", "-V1", "-r", str(RATE), "-c", "2", "-n", "-b", "16", "-e", "signed", out,
                 "synth", str(SECONDS), "sine", str(frequency), "vol", f"{a:.9f}"])
        elif program == "ffmpeg":
            # Its sine source has a fixed level; its volume filter brings it to ours.
            gain = a * FULL_SCALE / self.ffmpeg_level()
            self.ffmpeg(out, frequency, f"volume={gain:.9f}:precision=double")
        elif program == "GStreamer":
            run(["gst-launch-1.0", "-q", "audiotestsrc", "wave=sine-table", f"freq={frequency}", f"volume={a:.9f}",
                 "samplesperbuffer=4410", f"num-buffers={SECONDS * 10}", "!",
                 f"audio/x-raw,format=S16LE,rate={RATE},channels=2", "!", "wavenc", "!", "filesink",
                 f"location={out}"])
        else:
            n = np.arange(SKIP + FRAMES)
            return np.rint(a * FULL_SCALE * np.sin(2 * np.pi * frequency * n / RATE))[SKIP:]
        x = read_left(out)
        if len(x) < SKIP + FRAMES:
            sys.exit(f"signal-quality: {program} wrote {len(x)} frames of {frequency} Hz")
        return x[SKIP:SKIP + FRAMES]

    def ffmpeg(self, out, frequency, filters):
        run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             f"sine=frequency={frequency}:sample_rate={RATE}:duration={SECONDS}", "-af", filters, "-ac", "2",
             "-c:a", "pcm_s16le", out])

    def ffmpeg_level(self):
        if self.ffmpeg_native is None:
            out = os.path.join(self.scratch, "native.wav")
            self.ffmpeg(out, 997, "anull")
            self.ffmpeg_native = fit_sine(read_left(out)[SKIP:SKIP + FRAMES], 997)[1]
        return self.ffmpeg_native


def blackman_harris(n):
    t = 2 * np.pi * np.arange(n) / n
    return 0.35875 - 0.48829 * np.cos(t) + 0.14128 * np.cos(2 * t) - 0.01168 * np.cos(3 * t)


def fit_sine(x, frequency):
    """Four-parameter least-squares sine fit: (frequency, amplitude, residual)."""
    t = np.arange(len(x)) / RATE
    w = 2 * np.pi * frequency
    for _ in range(8):
        c, s = np.cos(w * t), np.sin(w * t)
        a, b, _dc = np.linalg.lstsq(np.column_stack([c, s, np.ones_like(t)]), x, rcond=None)[0]
        m = np.column_stack([c, s, np.ones_like(t), t * (b * c - a * s)])
        a, b, _dc, dw = np.linalg.lstsq(m, x, rcond=None)[0]
        w += dw
        if abs(dw) < 1e-13 * w:
            break
    c, s = np.cos(w * t), np.sin(w * t)
    m = np.column_stack([c, s, np.ones_like(t)])
    p = np.linalg.lstsq(m, x, rcond=None)[0]
    return w / (2 * np.pi), float(np.hypot(p[0], p[1])), x - m @ p


def spur_powers(residual):
    """Power of the component around each bin of what is not the tone
    (one-sided, sample units squared): the 9 bins of a 4-term Blackman-Harris
    main lobe summed, so no scalloping; DC's lobe left out."""
    w = blackman_harris(len(residual))
    p = np.abs(np.fft.rfft(residual * w)) ** 2
    lobes = np.convolve(p, np.ones(9), "same") * 2 / (len(residual) * np.sum(w * w))
    lobes[: int(5 * len(residual) / RATE) + 5] = 0
    return lobes


def measure(x, frequency):
    """SFDR and its spur from the residual of the fit (the tone removed, so the
    window's skirt cannot hide or fake a spur near it), THD+N over the whole
    band from the fit, and the frequency error."""
    played, amplitude, residual = fit_sine(x, frequency)
    carrier = amplitude * amplitude / 2
    spurs = spur_powers(residual)
    k = int(np.argmax(spurs))
    return {
        "level_dbfs": 20 * np.log10(amplitude / FULL_SCALE),
        "sfdr": 10 * np.log10(carrier / spurs[k]),
        "spur_hz": k * RATE / len(x),
        "thdn": 10 * np.log10(np.mean(residual ** 2) / carrier),
        "error_hz": played - frequency,
    }


def increment_error(frequency):
    inc = int(np.rint(frequency * 2 ** 30 / RATE))
    return inc * RATE / 2 ** 30 - frequency


def truncation_levels(frequency):
    low = int(np.rint(frequency * 2 ** 30 / RATE)) & 0x7FFF
    return 1 if low == 0 else 32768 // (low & -low)


def bounds(frequency, level):
    """THD+N (dB) of 15-bit phase truncation, of 16-bit rounding, and of both."""
    step = 2 * np.pi / 32768
    m = truncation_levels(frequency)
    truncation = step * step / 12 * (1 - 1 / (m * m))
    peak = amplitude_of(level) * FULL_SCALE
    rounding = 1 / (6 * peak * peak)
    return tuple(10 * np.log10(v) for v in (truncation, rounding, truncation + rounding))


def truncated_only(frequency, level):
    """Quorvox's phase truncation with an unrounded table: the other term off."""
    inc = int(np.rint(frequency * 2 ** 30 / RATE))
    n = np.arange(SKIP, SKIP + FRAMES, dtype=np.uint64)
    index = ((n * np.uint64(inc)) & np.uint64(0x3FFFFFFF)) >> np.uint64(15)
    return amplitude_of(level) * FULL_SCALE * np.sin(2 * np.pi * index.astype(np.float64) / 32768)


def micro(hz):
    return f"{hz * 1e6:.2f}".replace("-0.00", "0.00")


def print_tables(results):
    heads = " | ".join(PROGRAMS)
    rule = "|---:|---:|" + "---:|" * len(PROGRAMS)

    print("SFDR in dBc, and the frequency of the highest spur in Hz:\n")
    print(f"| tone | level | {heads} |\n{rule}")
    for f in TONES:
        for lv in LEVELS:
            cells = " | ".join(f"{r['sfdr']:.1f} @ {r['spur_hz']:.0f}" for r in (results[p, f, lv] for p in PROGRAMS))
            print(f"| {f} Hz | {-lv} dB | {cells} |")

    print("\nTHD+N in dB (0 to 22050 Hz), with the bound of Quorvox's 15-bit phase and 16-bit table:\n")
    print(f"| tone | level | {heads} | bound |\n{rule}---:|")
    for f in TONES:
        for lv in LEVELS:
            cells = " | ".join(f"{results[p, f, lv]['thdn']:.1f}" for p in PROGRAMS)
            print(f"| {f} Hz | {-lv} dB | {cells} | {bounds(f, lv)[2]:.1f} |")

    print("\nFrequency played minus frequency asked, in microhertz (sine fit over 5.9 s at 0 dB;"
          " Quorvox's increment predicts the value in brackets):\n")
    print(f"| tone | {heads} |\n|---:|" + "---:|" * len(PROGRAMS))
    for f in TONES:
        cells = [micro(results[p, f, 0]["error_hz"]) for p in PROGRAMS]
        cells[0] += f" ({micro(increment_error(f))})"
        print(f"| {f} Hz | {' | '.join(cells)} |")


def print_limiting_term(results):
    print("\nWhere Quorvox's error comes from (997 Hz; THD+N in dB, SFDR in dBc): the tone with only"
          " its phase truncation (table unrounded), with only 16-bit rounding (exact phase), and as played:\n")
    print("| level | truncation only | rounding only | both, measured | both, bound |\n|---:|---:|---:|---:|---:|")
    for lv in LEVELS:
        t = measure(truncated_only(997, lv), 997)
        r = results["ideal 16-bit", 997, lv]
        q = results["Quorvox", 997, lv]
        print(f"| {-lv} dB | {t['thdn']:.1f} / {t['sfdr']:.1f} | {r['thdn']:.1f} / {r['sfdr']:.1f}"
              f" | {q['thdn']:.1f} / {q['sfdr']:.1f} | {bounds(997, lv)[2]:.1f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorvox", required=True, help="the quorvox program")
    parser.add_argument("--docs", required=True, help="where the pictures go")
    parser.add_argument("--pictures-only", action="store_true",
                        help="only redraw the pictures, which need no other synthesiser")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="quorvox-quality.") as scratch:
        renderer = Renderer(args.quorvox, scratch)
        results = {}
        for program in () if args.pictures_only else PROGRAMS:
            for f in TONES:
                for lv in LEVELS:
                    results[program, f, lv] = measure(renderer.tone(program, f, lv), f)
                    print(f"signal-quality: {program} {f} Hz -{lv} dB", file=sys.stderr)
        if results:
            print_tables(results)
            print_limiting_term(results)

        os.makedirs(args.docs, exist_ok=True)
        tone = renderer.tone("Quorvox", 997, 0)
        _played, amplitude, residual = fit_sine(tone, 997)
        quality_plots.spectrum(tone, renderer.tone("ideal 16-bit", 997, 0), 997, amplitude, spur_powers(residual),
                               os.path.join(args.docs, "tone-997hz.png"))
        sweep = renderer.quorvox_render("slow.wav", "--speed", "slow", "--markers", "--range", "wide")
        quality_plots.spectrogram(read_left(sweep), os.path.join(args.docs, "slow-sweep.png"))
        stepped = renderer.quorvox_render("stepped.wav", "--speed", "fast-stepped", "--range", "wide",
                                          "--seconds", "1.3")
        quality_plots.waveform(read_left(stepped), os.path.join(args.docs, "fast-stepped.png"))
        print(f"\nPictures: {args.docs}/tone-997hz.png, slow-sweep.png, fast-stepped.png", file=sys.stderr)


if __name__ == "__main__":
    main()
