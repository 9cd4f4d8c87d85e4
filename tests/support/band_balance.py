"""Prints the twelve-band balance of a WAV file, measured independently of the engine: the
mono mix through two cascaded 2/3-octave band-passes (audio-cookbook form, Q 2.1449) per band,
the mean power after the first 0.5 s, each level normalised so that pink noise reads 0 dB,
then taken relative to the mean of bands 3 to 9. Bands at or above 0.45 x the rate print 0.

usage: band_balance.py FILE
"""
import sys

import numpy as np
import scipy.io.wavfile
import scipy.signal

CENTRES = [100, 158.74, 251.98, 400, 634.96, 1007.94, 1600, 2539.84, 4031.75, 6400, 10159.4, 16127]
Q = np.sqrt(2 ** (2 / 3)) / (2 ** (2 / 3) - 1)


def band_pass(fc, rate):
    w0 = 2 * np.pi * fc / rate
    alpha = np.sin(w0) / (2 * Q)
    a0 = 1 + alpha
    return np.array([alpha, 0, -alpha]) / a0, np.array([1, -2 * np.cos(w0) / a0, (1 - alpha) / a0])


def pink_power(b, a, rate):
    # Power a pink spectrum (equal power per octave, 10 Hz up to Nyquist) gives through both stages.
    f = np.geomspace(10.0, 0.499 * rate, 20000)
    _, h = scipy.signal.freqz(b, a, worN=f, fs=rate)
    return np.trapz(np.abs(h) ** 4, np.log(f))


def main():
    rate, data = scipy.io.wavfile.read(sys.argv[1])
    if data.dtype.kind == "i":
        data = data / float(2 ** (8 * data.dtype.itemsize - 1))
    x = data.astype(np.float64)
    if x.ndim == 2:
        x = x.mean(axis=1)
    skip = int(rate * 0.5)
    levels = np.zeros(len(CENTRES))
    enabled = [0.45 * rate > fc for fc in CENTRES]
    for i, fc in enumerate(CENTRES):
        if enabled[i]:
            b, a = band_pass(fc, rate)
            u = scipy.signal.lfilter(b, a, scipy.signal.lfilter(b, a, x))
            levels[i] = 10 * np.log10(np.mean(u[skip:] ** 2)) - 10 * np.log10(pink_power(b, a, rate))
    mid = [levels[i] for i in range(2, 9) if enabled[i]]
    mean = sum(mid) / max(len(mid), 1)
    print(" ".join("%.6f" % (levels[i] - mean if enabled[i] else 0.0) for i in range(len(CENTRES))))


main()
