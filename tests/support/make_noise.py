"""Writes pink noise (equal power per octave, exact 1/f spectrum with random phases) as a
32-bit float WAV, optionally coloured by a known filter. The noise repeats every second, so a
file of 0.5 s plus whole seconds holds whole periods after the first 0.5 s that the analyses
skip, and its band powers there are those of the exact spectrum rather than of a random draw.
Channels differ by pink noise that cancels in their mean, so the mono mix keeps that spectrum.

usage: make_noise.py OUT RATE SECONDS CHANNELS COLOUR SEED
COLOUR: flat | tilt (1st-order high-pass at 250 Hz and 2nd-order low-pass at 3 kHz)
        | band (2nd-order Butterworth band-pass 300 Hz to 3 kHz)
"""
import sys

import numpy as np
import scipy.io.wavfile
import scipy.signal


def pink(n, rng):
    bins = np.arange(n // 2 + 1, dtype=np.float64)
    magnitude = np.zeros_like(bins)
    magnitude[1:] = 1.0 / np.sqrt(bins[1:])
    phase = rng.uniform(0.0, 2.0 * np.pi, bins.size)
    x = np.fft.irfft(magnitude * np.exp(1j * phase), n)
    return 0.1 * x / np.sqrt(np.mean(x * x))  # -20 dBFS RMS


def colour(x, name, rate):
    if name == "flat":
        return x
    if name == "tilt":
        sos = np.vstack([scipy.signal.butter(1, 250, "highpass", fs=rate, output="sos"),
                         scipy.signal.butter(2, 3000, "lowpass", fs=rate, output="sos")])
    elif name == "band":
        sos = scipy.signal.butter(2, [300, 3000], "bandpass", fs=rate, output="sos")
    else:
        raise SystemExit("unknown colour " + name)
    return scipy.signal.sosfilt(sos, x)


def main():
    out, rate, seconds, channels, name, seed = sys.argv[1:7]
    rate, channels = int(rate), int(channels)
    n = int(round(rate * float(seconds)))
    rng = np.random.default_rng(int(seed))
    periods = -(-n // rate)
    def period():
        return np.tile(pink(rate, rng), periods)[:n]

    common = period()
    others = np.stack([period() for _ in range(channels)])
    others -= others.mean(axis=0)
    data = np.stack([colour(common + 0.5 * other, name, rate) for other in others], axis=1)
    scipy.io.wavfile.write(out, rate, data.astype(np.float32))


main()
