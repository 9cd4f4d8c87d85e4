#!/usr/bin/env python3
"""Writes the expected magnitude responses (dB) of the engine's filter designs, computed apart from
the engine: Butterworth cascades from scipy.signal.butter(output='sos') through sosfreqz, and the
audio-cookbook peak, shelf and band-pass sections from their textbook formulas through freqz.

One case per line: the kind and its parameters, the number of points, then frequency/dB pairs.
  butter   hp|lp    freqHz slope  sampleRate  n  f dB ...
  peak     freqHz   gainDb q      sampleRate  n  f dB ...
  shelf    low|high freqHz gainDb q sampleRate n  f dB ...
  bandpass freqHz   q      sampleRate  n  f dB ...
  bandnorm sampleRate 12 dB ...  (10 log10 of the integral over ln f, 10 Hz to 0.499 fs, of the
                                  band's two-stage band-pass power response |H|^4, per band)
"""
import sys

import numpy as np
from scipy import integrate, signal

RATES = (44100.0, 48000.0, 96000.0)
SLOPES = (6, 12, 18, 24, 36, 48)
BAND_Q = np.sqrt(2 ** (2 / 3)) / (2 ** (2 / 3) - 1)
BAND_CENTRES = (100, 158.74, 251.98, 400, 634.96, 1007.94, 1600, 2539.84, 4031.75, 6400, 10159.4, 16127)


def grid(fs):
    return np.geomspace(10.0, 0.49 * fs, 60)


def db(h):
    return 20 * np.log10(np.abs(h))


def peak(f0, gain_db, q, fs):
    a_lin = 10 ** (gain_db / 40)
    w0 = 2 * np.pi * f0 / fs
    alpha = np.sin(w0) / (2 * q)
    b = [1 + alpha * a_lin, -2 * np.cos(w0), 1 - alpha * a_lin]
    a = [1 + alpha / a_lin, -2 * np.cos(w0), 1 - alpha / a_lin]
    return b, a


def shelf(high, f0, gain_db, q, fs):
    a_lin = 10 ** (gain_db / 40)
    w0 = 2 * np.pi * f0 / fs
    cw = np.cos(w0)
    k = 2 * np.sqrt(a_lin) * np.sin(w0) / (2 * q)
    ap, am = a_lin + 1, a_lin - 1
    if high:
        b = [a_lin * (ap + am * cw + k), -2 * a_lin * (am + ap * cw), a_lin * (ap + am * cw - k)]
        a = [ap - am * cw + k, 2 * (am - ap * cw), ap - am * cw - k]
    else:
        b = [a_lin * (ap - am * cw + k), 2 * a_lin * (am - ap * cw), a_lin * (ap - am * cw - k)]
        a = [ap + am * cw + k, -2 * (am + ap * cw), ap + am * cw - k]
    return b, a


def band_pass(f0, q, fs):
    w0 = 2 * np.pi * f0 / fs
    alpha = np.sin(w0) / (2 * q)
    return [alpha, 0.0, -alpha], [1 + alpha, -2 * np.cos(w0), 1 - alpha]


def band_norm_db(f0, fs):
    b, a = band_pass(f0, BAND_Q, fs)

    def power_squared(log_f):
        z1 = np.exp(-2j * np.pi * np.exp(log_f) / fs)
        h = (b[0] + b[1] * z1 + b[2] * z1 * z1) / (a[0] + a[1] * z1 + a[2] * z1 * z1)
        return np.abs(h) ** 4

    value, _ = integrate.quad(power_squared, np.log(10.0), np.log(0.499 * fs), points=[np.log(f0)],
                              limit=500, epsabs=0, epsrel=1e-12)
    return 10 * np.log10(value)


def line(head, freqs, response_db):
    pairs = " ".join(f"{f!r} {d!r}" for f, d in zip(freqs.tolist(), response_db.tolist()))
    return f"{head} {len(freqs)} {pairs}\n"


def main(out_path):
    rows = []
    for fs in RATES:
        f = grid(fs)
        for kind in ("hp", "lp"):
            for freq in (20.0, 100.0, 1000.0, 5000.0, 15000.0):
                for slope in SLOPES:
                    sos = signal.butter(slope // 6, freq, btype="highpass" if kind == "hp" else "lowpass",
                                        fs=fs, output="sos")
                    _, h = signal.sosfreqz(sos, worN=f, fs=fs)
                    rows.append(line(f"butter {kind} {freq!r} {slope} {fs!r}", f, db(h)))
        for freq in (50.0, 1007.94, 8000.0, 16127.0):
            for gain in (-15.0, -6.0, 0.0, 3.0, 12.0):
                for q in (0.5, BAND_Q, 8.0):
                    _, h = signal.freqz(*peak(freq, gain, q, fs), worN=f, fs=fs)
                    rows.append(line(f"peak {freq!r} {gain!r} {q!r} {fs!r}", f, db(h)))
        for kind in ("low", "high"):
            for freq in (80.0, 1000.0, 9000.0):
                for gain in (-12.0, -3.0, 6.0, 15.0):
                    for q in (0.5, 0.707, 2.0):
                        _, h = signal.freqz(*shelf(kind == "high", freq, gain, q, fs), worN=f, fs=fs)
                        rows.append(line(f"shelf {kind} {freq!r} {gain!r} {q!r} {fs!r}", f, db(h)))
        for freq in BAND_CENTRES:
            if freq < 0.45 * fs:
                for q in (0.7, BAND_Q, 5.0):
                    _, h = signal.freqz(*band_pass(freq, q, fs), worN=f, fs=fs)
                    rows.append(line(f"bandpass {freq!r} {q!r} {fs!r}", f, db(h)))
        norms = " ".join(repr(band_norm_db(fc, fs)) for fc in BAND_CENTRES)
        rows.append(f"bandnorm {fs!r} {len(BAND_CENTRES)} {norms}\n")
    with open(out_path, "w", encoding="ascii") as out:
        out.writelines(rows)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: design_reference.py OUTPUT")
    main(sys.argv[1])
