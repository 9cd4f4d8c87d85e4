#!/usr/bin/env python3
"""Test material for the engine's closed loop, made and measured apart from the engine.

  pink_material.py make DIR
      Writes DIR/pink.wav, one period (8192 samples, 48 kHz, mono, 64-bit float) of pink noise
      (equal power per octave from 20 Hz up, every component the same magnitude at a random
      phase, seeded), and DIR/coloured.wav, the same noise through a -1 dB/oct tilt around 1 kHz
      applied in the frequency domain. Both repeat seamlessly when played in a loop.

  pink_material.py measure PINK FILE...
      For each FILE (an integer number of periods of PINK's loop, possibly processed), prints
      one line of twelve band levels in dB: the file's power relative to the pink noise within
      1/6 octave of each band centre (Welch spectra of both), minus the mean over bands 3 to 9.
"""
import sys

import numpy as np
from scipy import signal
from scipy.io import wavfile

RATE = 48000
PERIOD = 8192
TILT_DB_PER_OCT = -1.0
BAND_CENTRES = (100, 158.74, 251.98, 400, 634.96, 1007.94, 1600, 2539.84, 4031.75, 6400, 10159.4, 16127)


def make(folder):
    rng = np.random.default_rng(20240611)
    f = np.fft.rfftfreq(PERIOD, 1 / RATE)
    magnitude = np.zeros_like(f)
    audible = f >= 20
    magnitude[audible] = 1 / np.sqrt(f[audible])
    spectrum = magnitude * np.exp(2j * np.pi * rng.random(len(f)))
    tilt = np.ones_like(f)
    tilt[1:] = 10 ** (TILT_DB_PER_OCT * np.log2(f[1:] / 1000) / 20)
    pink = np.fft.irfft(spectrum, PERIOD)
    coloured = np.fft.irfft(spectrum * tilt, PERIOD)
    scale = 0.1 / np.sqrt(np.mean(pink ** 2))  # -20 dBFS RMS, well above the -40 dB threshold
    wavfile.write(f"{folder}/pink.wav", RATE, pink * scale)
    wavfile.write(f"{folder}/coloured.wav", RATE, coloured * scale)


def read_mono(path):
    rate, x = wavfile.read(path)
    if rate != RATE:
        sys.exit(f"{path}: expected {RATE} Hz, found {rate} Hz")
    return x.astype(np.float64) if x.ndim == 1 else x.astype(np.float64).mean(axis=1)


def measure(pink_path, paths):
    pink = read_mono(pink_path)
    for path in paths:
        x = read_mono(path)
        if len(x) % len(pink):
            sys.exit(f"{path}: {len(x)} samples is not a whole number of {len(pink)}-sample periods")
        reference = np.tile(pink, len(x) // len(pink))
        f, pxx = signal.welch(x, RATE, nperseg=PERIOD)
        _, prr = signal.welch(reference, RATE, nperseg=PERIOD)
        levels = []
        for fc in BAND_CENTRES:
            window = (f >= fc * 2 ** (-1 / 12)) & (f < fc * 2 ** (1 / 12))
            levels.append(10 * np.log10(pxx[window].sum() / prr[window].sum()))
        levels = np.array(levels) - np.mean(levels[2:9])
        print(" ".join(f"{v:.6f}" for v in levels))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) >= 4 and sys.argv[1] == "measure":
        measure(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
