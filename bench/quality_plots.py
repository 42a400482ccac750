"""The pictures of docs/: a tone's spectrum, the slow sweep's spectrogram and
one pass of the fast stepped sweep. Drawn for a README column (about 900 px)."""

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.ticker import FuncFormatter, FixedLocator, NullLocator  # noqa: E402

RATE = 44100
FULL_SCALE = 32767
CHUNK = RATE // 4  # a slow sweep's chunk, 250 ms
BLOCK = 2205  # a fast stepped sweep's block, 50 ms
LEAD_IN_BLOCKS = 6

plt.rcParams.update({"font.size": 11, "axes.titlesize": 12, "figure.dpi": 100, "savefig.dpi": 100})

HERTZ_TICKS = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]


def hertz(v, _pos=None):
    return f"{v / 1000:g}k" if v >= 1000 else f"{v:g}"


def log_hertz_axis(axis):
    axis.set_major_locator(FixedLocator(HERTZ_TICKS))
    axis.set_major_formatter(FuncFormatter(hertz))
    axis.set_minor_locator(NullLocator())


def blackman_harris(n):
    t = 2 * np.pi * np.arange(n) / n
    return 0.35875 - 0.48829 * np.cos(t) + 0.14128 * np.cos(2 * t) - 0.01168 * np.cos(3 * t)


def dbfs_spectrum(x):
    """Amplitude per bin in dBFS: a full-scale sine on a bin reads 0."""
    w = blackman_harris(len(x))
    a = np.abs(np.fft.rfft(x * w)) * 2 / np.sum(w) / FULL_SCALE
    return np.fft.rfftfreq(len(x), 1 / RATE), 20 * np.log10(np.maximum(a, 1e-12))


def highest_spurs(spur_power, count, apart=150.0):
    """Bins of the `count` highest spurs, at least `apart` Hz from each other."""
    picked = []
    for k in np.argsort(spur_power)[::-1]:
        if all(abs(k - j) * RATE / (2 * (len(spur_power) - 1)) > apart for j in picked):
            picked.append(k)
        if len(picked) == count:
            break
    return sorted(picked)


def spectrum(x, ideal, tone, amplitude, spur_power, path):
    """`amplitude` is the fitted tone's; `spur_power` the lobe power per bin of
    what is not the tone, so the labels read true whatever the scalloping."""
    freqs, db = dbfs_spectrum(x)
    _, ideal_db = dbfs_spectrum(ideal)
    carrier = amplitude * amplitude / 2
    # Two panels: the two noise floors lie on each other, so in one the curve
    # drawn last hides the other. Below, Quorvox in grey behind the ideal
    # shows what it adds.
    fig, (ax, below) = plt.subplots(2, 1, sharex=True, sharey=True, figsize=(9.5, 7.4))
    ax.plot(freqs[1:], db[1:], color="tab:blue", lw=0.6, label="Quorvox (15-bit phase, 16-bit table)")
    below.plot(freqs[1:], db[1:], color="0.75", lw=0.6, label="Quorvox, as above")
    below.plot(freqs[1:], ideal_db[1:], color="tab:orange", lw=0.6, label="ideal 16-bit sine (exact phase, rounded)")
    ax.set_xscale("log")
    ax.set_xlim(10, RATE / 2)
    log_hertz_axis(ax.xaxis)
    ax.set_ylim(-170, 10)
    below.set_xlabel("frequency (Hz)")
    for a in (ax, below):
        a.set_ylabel("level per FFT bin (dBFS)")
        a.grid(True, which="major", color="0.88")
    ax.set_title(f"{tone} Hz at 0 dB: {len(x)}-point FFT, 4-term Blackman-Harris window")
    ax.annotate(f"{tone} Hz, {20 * np.log10(amplitude / FULL_SCALE):.2f} dBFS", (tone, db.max()), xytext=(10, -4),
                textcoords="offset points", fontsize=10)
    for k in highest_spurs(spur_power, 3):
        ax.annotate(f"{freqs[k]:.0f} Hz, {10 * np.log10(spur_power[k] / carrier):.1f} dBc", (freqs[k], db[k] + 2),
                    xytext=(0, 6), textcoords="offset points", rotation=90, ha="center", va="bottom", fontsize=9,
                    color="tab:red")
    for a in (ax, below):
        a.legend(loc="upper left", fontsize=9, framealpha=0.95)
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def chunk_frequency(chunk):
    freqs, db = dbfs_spectrum(chunk)
    return freqs[int(np.argmax(db))]


def spectrogram(x, path):
    n, hop = 8192, 1024
    w = np.hanning(n)
    starts = np.arange(0, len(x) - n, hop)
    frames = np.stack([x[s:s + n] * w for s in starts])
    a = np.abs(np.fft.rfft(frames, axis=1)) * 2 / np.sum(w) / FULL_SCALE
    db = 20 * np.log10(np.maximum(a, 1e-9)).T
    freqs = np.fft.rfftfreq(n, 1 / RATE)
    times = (starts + n / 2) / RATE

    fig, ax = plt.subplots(figsize=(9.5, 5.0))
    keep = freqs >= 15
    mesh = ax.pcolormesh(times, freqs[keep], db[keep], shading="nearest", cmap="magma", vmin=-120, vmax=0,
                         rasterized=True)
    ax.set_yscale("log")
    ax.set_ylim(15, RATE / 2)
    log_hertz_axis(ax.yaxis)
    ax.set_xlim(0, len(x) / RATE)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("frequency (Hz)")
    ax.set_title("Slow sweep, wide range (20 Hz to 20 kHz, 45 s): markers at the half-octave boundaries (Hz)",
                 fontsize=11)
    fig.colorbar(mesh, ax=ax, pad=0.015, label="level (dBFS)")

    # A marker is a silent chunk; label it with the half-octave boundary
    # (a power of the square root of 2) between the tones either side.
    chunks = len(x) // CHUNK
    for c in range(1, chunks - 1):
        if np.any(x[c * CHUNK:(c + 1) * CHUNK]):
            continue
        t = (c + 0.5) * CHUNK / RATE
        ax.axvline(t, color="white", lw=0.6, ls=":", alpha=0.8)
        after = chunk_frequency(x[(c + 1) * CHUNK:(c + 2) * CHUNK])
        boundary = 2 ** (np.floor(2 * np.log2(after)) / 2)
        ax.text(t - 0.15, 17, hertz(float(f"{boundary:.3g}")), rotation=90, color="white", fontsize=8, ha="right",
                va="bottom", bbox={"facecolor": "black", "alpha": 0.6, "pad": 1, "lw": 0})
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def block_frequency(block):
    """A zero-padded spectrum's peak, refined by a least-squares sine fit
    (a 20 Hz step holds a single cycle)."""
    padded = np.abs(np.fft.rfft(block, 1 << 20))
    guess = np.argmax(padded) * RATE / (1 << 20)
    t = np.arange(len(block)) / RATE
    w = 2 * np.pi * guess
    for _ in range(20):
        c, s = np.cos(w * t), np.sin(w * t)
        a, b, _dc = np.linalg.lstsq(np.column_stack([c, s, np.ones_like(t)]), block, rcond=None)[0]
        m = np.column_stack([c, s, np.ones_like(t), t * (b * c - a * s)])
        w += np.linalg.lstsq(m, block, rcond=None)[0][3]
    return w / (2 * np.pi)


def step_label(f):
    return f"{f:.1f}" if f < 100 else hertz(float(f"{f:.3g}"))


def waveform(x, path):
    t = np.arange(len(x)) / RATE
    v = x / FULL_SCALE
    blocks = len(x) // BLOCK
    fig, (ax, zoom) = plt.subplots(2, 1, figsize=(9.5, 6.0), gridspec_kw={"height_ratios": [3, 2]})

    ax.axvspan(0, LEAD_IN_BLOCKS * BLOCK / RATE, color="0.92")
    ax.text(LEAD_IN_BLOCKS * BLOCK / RATE / 2, 0, "silent lead-in\n0.3 s", ha="center", va="center", fontsize=10)
    for b in range(LEAD_IN_BLOCKS, blocks):
        span = slice(b * BLOCK, (b + 1) * BLOCK + 1)
        step = b - LEAD_IN_BLOCKS
        ax.plot(t[span], v[span], lw=0.5, color="tab:blue" if step % 2 == 0 else "tab:orange")
        f = block_frequency(x[b * BLOCK:(b + 1) * BLOCK])
        ax.text((b + 0.5) * BLOCK / RATE, 0.34 if step % 2 == 0 else 0.29, step_label(f),
                ha="center", fontsize=7.5)
    ax.set_xlim(0, len(x) / RATE)
    ax.set_ylim(-0.32, 0.39)
    ax.set_xlabel("time (s)")
    ax.set_ylabel("sample (full scale = 1)")
    ax.set_title("One pass of the fast stepped sweep (wide range, -12 dB): 0.3 s lead-in, 20 steps of 50 ms,"
                 " labelled in Hz", fontsize=11)

    # The join of steps 3 and 4 up close: the phase runs on, so no jump.
    join = (LEAD_IN_BLOCKS + 3) * BLOCK
    near = slice(join - 1100, join + 1100)
    zoom.plot(t[near] * 1000, v[near], lw=1.0, color="tab:blue")
    zoom.axvline(join / RATE * 1000, color="0.5", ls="--", lw=0.8)
    zoom.text(join / RATE * 1000, 0.31, f"  step 3 to step 4: {block_frequency(x[join - BLOCK:join]):.1f} Hz to "
              f"{block_frequency(x[join:join + BLOCK]):.1f} Hz, phase continuous", fontsize=9, va="top")
    zoom.set_xlim(t[near][0] * 1000, t[near][-1] * 1000)
    zoom.set_ylim(-0.33, 0.33)
    zoom.set_xlabel("time (ms)")
    zoom.set_ylabel("sample (full scale = 1)")
    for a in (ax, zoom):
        a.grid(True, color="0.9")
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)
