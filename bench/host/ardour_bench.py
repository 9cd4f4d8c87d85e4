"""What Alvemorne costs where users run it: the real bundle in headless Ardour 7 (Dummy backend,
1024-frame stereo blocks at 48 kHz), timed by Ardour itself (PluginInsert:get_stats, microseconds
per process call), beside LSP's parametric EQ (12 bells, HP and LP at x4, IIR) and a minimal
VST3 gain, all in one session, in real-time playback and in freewheel export.

Every track plays the same music-like stereo signal that never repeats. Figures are printed,
never judged: the exit status says only whether the measurement ran.

Several bundles (--bundle LABEL=DIR, repeatable) are measured in alternating sessions, each
with its own LSP and gain rows, so two builds compare within one run.

usage: ardour_bench.py --bundle LABEL=DIR [--bundle ...] --gain-bundle DIR --ardour-lua EXE
                       --scanner EXE --sox EXE [--seconds S] [--rounds R] [--repeats N]
"""
import argparse
import glob
import os
import shutil
import signal
import sys
import tempfile

import numpy as np
import scipy.io.wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "plugin", "ardour"))
import ardour_host_test as host  # noqa: E402  (its process-group runner and scratch folders)

RATE = 48000
SESSION_NAME = "bench"
LSP_URI = "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo"
BAND_CENTRES_HZ = [100, 158.74, 251.98, 400, 634.96, 1007.94, 1600, 2539.84, 4031.75, 6400, 10159.4, 16127]

# Track name, plug-in type, plug-in, parameters (plain values by label).
ALVEMORNE_ROWS = [
    ("Alvemorne default", []),
    ("Alvemorne Amount 100", ["Amount=100"]),
    # HP and LP at 48 dB/oct, every pre-EQ band boosting or cutting, Amount 100.
    ("Alvemorne worst", ["Amount=100", "HP Slope=5", "LP Slope=5", "Pre-EQ 1 Gain=3", "Pre-EQ 2 Gain=-3",
                         "Pre-EQ 3 Gain=3", "Pre-EQ 4 Gain=-3"]),
]


def lsp_parameters():
    # Filter types: 1 bell, 2 high-pass, 4 low-pass; slope 3 is x4. Gains are linear.
    p = ["Filter type 0=2", "Filter slope 0=3", "Frequency 0=40",
         "Filter type 1=4", "Filter slope 1=3", "Frequency 1=15000"]
    for k, fc in enumerate(BAND_CENTRES_HZ, start=2):
        p += [f"Filter type {k}=1", f"Frequency {k}={fc}", f"Gain {k}=1.26", f"Quality factor {k}=2.14"]
    return p


def music_like(seconds, seed):
    """Stereo notes with harmonics and decays, a bass line, kick and hi-hat, phrases that get
    louder and softer: no two blocks alike, so nothing the plug-in caches is ever hit twice."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    out = np.zeros((n, 2))
    t_note = 0.0
    scale = np.array([0, 2, 3, 5, 7, 8, 10])
    while t_note < seconds:
        start = int(t_note * RATE)
        length = int(rng.uniform(0.15, 1.2) * RATE)
        end = min(n, start + length)
        t = np.arange(end - start) / RATE
        f0 = 110 * 2 ** ((rng.choice(scale) + 12 * rng.integers(0, 4)) / 12)
        voice = np.zeros_like(t)
        for h in range(1, 9):
            if f0 * h < 0.45 * RATE:
                voice += np.sin(2 * np.pi * f0 * h * t + rng.uniform(0, 2 * np.pi)) / h ** rng.uniform(0.8, 1.6)
        voice *= np.exp(-t / rng.uniform(0.1, 0.8)) * (1 - np.exp(-t / 0.004))
        pan = rng.uniform(0.2, 0.8)
        out[start:end, 0] += voice * (1 - pan) * 0.25
        out[start:end, 1] += voice * pan * 0.25
        t_note += rng.uniform(0.08, 0.4)
    beat = 60 / rng.uniform(96, 132)
    for b in np.arange(0, seconds, beat):
        start = int(b * RATE)
        t = np.arange(min(n - start, int(0.3 * RATE))) / RATE
        kick = np.sin(2 * np.pi * (50 * t + 80 * 0.03 * (1 - np.exp(-t / 0.03)))) * np.exp(-t / 0.12)
        out[start:start + len(t)] += 0.5 * kick[:, None]
        hat_start = int((b + beat / 2) * RATE)
        if hat_start < n:
            m = min(n - hat_start, int(0.05 * RATE))
            hat = np.diff(rng.normal(0, 1, m + 1)) * np.exp(-np.arange(m) / (0.01 * RATE))
            out[hat_start:hat_start + m] += 0.05 * hat[:, None] * rng.uniform(0.5, 1, 2)
    phrases = 1 + 0.5 * np.sin(2 * np.pi * np.arange(n) / RATE / rng.uniform(5, 9))
    out *= phrases[:, None]
    return (0.7 * out / np.max(np.abs(out))).astype(np.float32)


def install(bundle, home, scanner):
    """The bundle in the scratch ~/.vst3, indexed by Ardour's scanner (absolute paths: the
    scanner's cache is keyed by the path it was given)."""
    target = os.path.join(home, ".vst3", os.path.basename(os.path.normpath(bundle)))
    shutil.copytree(bundle, target)
    past = os.path.getmtime(target) - 10  # the cache must be newer than the module
    for root, _, files in os.walk(target):
        for f in files:
            if f.endswith(".so"):
                os.utime(os.path.join(root, f), (past, past))
    host.run("ardour-vst3-scanner", [scanner, target], 60, host.scratch_env(home, os.path.dirname(scanner)))


def measure(args, label, bundle, work, audio_path, seconds):
    home = os.path.join(work, "home-" + label)
    os.makedirs(os.path.join(home, ".vst3"))
    install(bundle, home, args.scanner)
    install(args.gain_bundle, home, args.scanner)
    env = host.scratch_env(home)

    specs = [f"{track}|VST3|Alvemorne" + "".join("|" + p for p in params) for track, params in ALVEMORNE_ROWS]
    specs.append("LSP EQ|LV2|" + LSP_URI + "".join("|" + p for p in lsp_parameters()))
    specs.append("Gain|VST3|Framework Test|Gain=-3")
    tracks = [s.split("|")[0] for s in specs]

    session = os.path.join(work, "session-" + label)
    frames = int((seconds + 2) * RATE)
    out = host.run("making the session", [args.ardour_lua, os.path.join(HERE, "bench_make_session.lua"), session,
                                          SESSION_NAME, str(RATE), str(frames)] + tracks, 120, env)
    for line in host.lines_after(out, "source"):
        name = line
        channel = 1 if name.endswith("%L.wav") else 2
        found = glob.glob(os.path.join(session, "interchange", "*", "audiofiles", glob.escape(name)))
        if len(found) != 1:
            raise host.Failure(f"no single region file {name}\n{out}")
        path = found[0]
        host.run("writing the channel file", [args.sox, audio_path, "-e", "floating-point", "-b", "32", path,
                                              "remix", str(channel)], 60)

    export_dir = os.path.join(work, "export-" + label)
    os.makedirs(export_dir)
    timeout = 120 + args.rounds * (seconds + 5) + 5 * seconds
    out = host.run("playing and exporting in Ardour", [args.ardour_lua, os.path.join(HERE, "bench_run.lua"), session,
                                                        SESSION_NAME, str(seconds), str(args.rounds), export_dir]
                   + specs, timeout, env)
    block = host.lines_after(out, "block-size")
    if block != ["1024"]:
        raise host.Failure(f"Ardour runs blocks of {block}, not 1024\n{out}")
    stats = {}
    for line in host.lines_after(out, "stats"):
        mode, track, avg = line.split()[:3]
        stats.setdefault((mode, track.replace("_", " ")), []).append(float(avg))
    for mode in ("realtime", "freewheel"):
        for track in tracks:
            if (mode, track) not in stats:
                raise host.Failure(f"no {mode} timing for {track}\n{out}")
    return stats


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bundle", action="append", required=True, help="LABEL=DIR")
    for name in ["--gain-bundle", "--ardour-lua", "--scanner", "--sox"]:
        parser.add_argument(name, required=True)
    parser.add_argument("--seconds", type=float, default=30, help="length of each real-time round and the export")
    parser.add_argument("--rounds", type=int, default=3, help="real-time rounds per session")
    parser.add_argument("--repeats", type=int, default=1, help="sessions per bundle, alternating")
    args = parser.parse_args()
    bundles = []
    for b in args.bundle:
        label, _, path = b.partition("=")
        bundles.append((label, os.path.abspath(path)))
    args.gain_bundle = os.path.abspath(args.gain_bundle)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))

    work = tempfile.mkdtemp(prefix="alvemorne-bench-")
    try:
        audio = os.path.join(work, "music.wav")
        scipy.io.wavfile.write(audio, RATE, music_like(args.seconds + 2, 5))
        results = {label: {} for label, _ in bundles}
        for repeat in range(args.repeats):
            for label, path in bundles:
                stats = measure(args, f"{label}-{repeat}", path, work, audio, args.seconds)
                for key, values in stats.items():
                    results[label].setdefault(key, []).extend(values)
    except host.Failure as failure:
        print(f"FAILED: {failure}\nscratch folder kept: {work}")
        return 1
    shutil.rmtree(work)

    print(f"\nmicroseconds per 1024-frame stereo block at {RATE} Hz (mean of the rounds), ratio to the LSP row")
    for mode in ("realtime", "freewheel"):
        print(f"\n{mode}:")
        for label, _ in bundles:
            r = results[label]
            lsp = np.mean(r[(mode, "LSP EQ")])
            for track in [t for t, _ in ALVEMORNE_ROWS] + ["LSP EQ", "Gain"]:
                values = r[(mode, track)]
                print(f"  {label:>10}  {track:<22} {np.mean(values):8.1f} us  x{np.mean(values) / lsp:5.2f}"
                      f"   (rounds: {' '.join(f'{v:.1f}' for v in values)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
