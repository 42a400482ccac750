"""Slope accuracy of Quorvox's noise colours beside sox's and ffmpeg's.

Each tool makes an hour of one channel at 44100 Hz as 32-bit floats; a Welch
estimate (Hann windows of 2^16 frames, half overlapping) gives the density,
and each third-octave band from 25 Hz to 16 kHz is compared with the line
f^slope summed over the same bins, the mean over the bands taken out (the
level is not the slope's business). Prints the Markdown tables and draws one
picture per colour into docs/. Run through bench/noise_accuracy.sh, which
installs what this needs and builds the dump program; never run by ./test.
"""

import argparse
import multiprocessing
import os
import subprocess
import sys

import numpy as np

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

plt.rcParams.update({"font.size": 11, "axes.titlesize": 12, "figure.dpi": 100, "savefig.dpi": 100})

RATE = 44100
SECONDS = 3600
DUMP = None
WINDOW = 1 << 16
SLOPES = {"white": 0, "gaussian": 0, "pink": -1, "brown": -2, "blue": 1, "violet": 2, "st2095": -1}
TABLED = ("pink", "brown", "blue", "violet")
SOX = {"white": "whitenoise", "pink": "pinknoise", "brown": "brownnoise"}  # sox has no blue or violet
FFMPEG = {"white": "white", "pink": "pink", "brown": "brown", "blue": "blue", "violet": "violet"}
CENTRES = 1000.0 * 2.0 ** (np.arange(-16, 13) / 3.0)


def band_label(centre):
    nominal = [25, 31.5, 40, 50, 63, 80, 100, 125, 160, 200, 250, 315, 400, 500, 630, 800, 1000, 1250, 1600,
               2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000]
    n = nominal[int(np.argmin(np.abs(np.array(nominal) - centre)))]
    return f"{n / 1000:g}k" if n >= 1000 else f"{n:g}"


def command(tool, colour, rate):
    if tool == "Quorvox":
        return [DUMP, colour, str(rate), str(SECONDS), "2026"]
    if tool == "sox":
        return ["sox", "-R", "-n", "-r", str(rate), "-c", "1", "-e", "floating-point", "-b", "32", "-t", "raw", "-",
                "synth", str(SECONDS), SOX[colour], "gain", "-20"]
    return ["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
            f"anoisesrc=c={FFMPEG[colour]}:r={rate}:a=0.1:d={SECONDS}:s=2026", "-f", "f32le", "-c:a", "pcm_f32le",
            "pipe:1"]


def welch(tool, colour, rate):
    """The density, read from the tool's output as it comes: an hour does not fit in memory as doubles."""
    hann = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(WINDOW) / WINDOW)
    hop = WINDOW // 2
    power = np.zeros(WINDOW // 2 + 1)
    count = frames = 0
    previous = None
    with subprocess.Popen(command(tool, colour, rate), stdout=subprocess.PIPE) as process:
        while True:
            data = process.stdout.read(4 * hop)
            if len(data) < 4 * hop:
                break
            half = np.frombuffer(data, dtype=np.float32).astype(np.float64)
            frames += hop
            if previous is not None:
                power += np.abs(np.fft.rfft(hann * np.concatenate((previous, half)))) ** 2
                count += 1
            previous = half
        process.stdout.read()
    if process.returncode != 0:
        sys.exit(f"{tool} failed making {colour} noise")
    print(f"{colour} {tool}: {frames / rate:.0f} s", file=sys.stderr)
    return power / count


def band_errors(power, rate, slope):
    bin_hz = rate / WINDOW
    errors = []
    for centre in CENTRES:
        low, high = centre * 2 ** (-1 / 6), centre * 2 ** (1 / 6)
        k = np.arange(int(np.ceil(low / bin_hz)), int(np.ceil(high / bin_hz)))
        k = k[k * bin_hz < high]
        errors.append(10 * np.log10(power[k].sum() / ((k * bin_hz) ** float(slope)).sum()))
    errors = np.array(errors)
    return errors - errors.mean()


def picture(colour, curves, rate, path):
    """The density of each tool's noise in dB, the line through our 1 kHz band, and the band errors below."""
    fig, (ax, below) = plt.subplots(2, 1, sharex=True, figsize=(9.5, 7.0), gridspec_kw={"height_ratios": [3, 2]})
    slope = SLOPES[colour]
    f = np.arange(WINDOW // 2 + 1) * rate / WINDOW
    styles = {"Quorvox": ("C0", 2.0), "sox": ("C1", 1.2), "ffmpeg": ("C2", 1.2)}
    reference = None
    for tool, (power, errors) in curves.items():
        # Third-octave smoothing of the density, for a readable line.
        smooth = np.convolve(power, np.ones(9) / 9, mode="same")
        keep = f >= 10
        db = 10 * np.log10(np.maximum(smooth[keep], 1e-30))
        at_1k = np.interp(1000, f[keep], db)
        if reference is None:
            reference = at_1k
        colour_of, width = styles[tool]
        ax.semilogx(f[keep], db - at_1k + reference, color=colour_of, lw=width, label=tool)
        below.semilogx(CENTRES, errors, "o-", color=colour_of, lw=width, ms=4, label=tool)
    line = 10 * slope * np.log10(f[f >= 10] / 1000) + reference
    ax.semilogx(f[f >= 10], line, "k--", lw=1, label=f"{slope * 3.01:+.2f} dB per octave" if slope else "flat")
    ax.set_ylim(line.min() - 15, line.max() + 15)
    ax.set_ylabel("density (dB, each at Quorvox's 1 kHz)")
    ax.set_title(f"{colour} noise at {rate} Hz: {SECONDS} s, Welch, 2^16-frame Hann windows")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend(loc="best")
    below.axhspan(-0.2, 0.2, color="0.85", label="±0.2 dB")
    below.set_ylim(-3, 3)
    below.set_ylabel("third-octave band minus line (dB)")
    below.set_xlabel("frequency (Hz)")
    below.grid(True, which="both", alpha=0.3)
    below.set_xlim(10, rate / 2)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def runs():
    for colour in SLOPES:
        for tool in ("Quorvox", "sox", "ffmpeg"):
            if tool == "Quorvox" or colour in (SOX if tool == "sox" else FFMPEG):
                yield tool, colour, 48000 if colour == "st2095" else RATE


def measure(run):
    return run, welch(*run)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dump", required=True, help="the quorvox_noise_dump program")
    parser.add_argument("--docs", required=True, help="folder for the pictures")
    args = parser.parse_args()
    global DUMP
    DUMP = args.dump
    with multiprocessing.Pool(4) as pool:
        measured = pool.map(measure, list(runs()))
    curves = {}
    for (tool, colour, rate), power in measured:
        curves.setdefault((colour, rate), {})[tool] = (power, band_errors(power, rate, SLOPES[colour]))
    table = {}
    for (colour, rate), by_tool in curves.items():
        if colour in TABLED:
            table[colour] = {tool: errors for tool, (_, errors) in by_tool.items()}
        picture(colour, by_tool, rate, os.path.join(args.docs, f"noise-{colour}.png"))

    tools = ("Quorvox", "sox", "ffmpeg")
    print("Band minus line, dB, per third-octave band (mean over the bands taken out):\n")
    header = "| band (Hz) | " + " | ".join(f"{c} {t}" for c in TABLED for t in tools if t in table[c]) + " |"
    print(header)
    print("|---:|" + "---:|" * (header.count("|") - 2))
    for b, centre in enumerate(CENTRES):
        cells = [f"{table[c][t][b]:+.2f}" for c in TABLED for t in tools if t in table[c]]
        print(f"| {band_label(centre)} | " + " | ".join(cells) + " |")
    print("\nLargest error over the 29 bands, dB (— where the tool has no such colour):\n")
    print("| colour | " + " | ".join(tools) + " |")
    print("|---|" + "---:|" * len(tools))
    for c in TABLED:
        cells = [f"{np.max(np.abs(table[c][t])):.2f}" if t in table[c] else "—" for t in tools]
        print(f"| {c} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
