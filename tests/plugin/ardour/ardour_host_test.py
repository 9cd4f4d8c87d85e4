"""Alvemorne inside a real DAW: Ardour 7's headless Lua session tool with its Dummy backend
plays coloured pink noise through the plug-in at Amount 100 and exports the master bus. The
export must be closer to the balanced target than the noise, and must match what our own
offline host renders from the same noise with the same settings.

Ardour runs with HOME (and the XDG folders) in a scratch folder, so the user's plug-in folders,
caches and configuration are never touched. Every external program runs in its own process
group under a time limit; a program that overruns is killed with its group.

usage: ardour_host_test.py --bundle DIR --render EXE --ardour-lua EXE --scanner EXE --sox EXE
                           --balance band_balance.py
"""
import argparse
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy.io.wavfile

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 48000
SECONDS = 18
FRAMES = RATE * SECONDS
SETTLE_SECONDS = 6  # the balance is measured once the gains have settled
SETTINGS = ["Amount=100", "Speed=100"]
MID_BANDS = range(2, 9)  # bands 3 to 9, the reference of the balance
SESSION_NAME = "alvemorne"


class Failure(Exception):
    pass


def run(what, cmd, timeout, env=None):
    """Runs cmd in a process group of its own and returns its output; kills the group when
    the time is up and fails on a non-zero exit."""
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True, errors="replace",
                            env=env, start_new_session=True)
    try:
        out, _ = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        kill_group(proc)
        try:
            out, _ = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            out = "(its output stayed open after the kill)"
        raise Failure(f"{what}: no end within {timeout} s, killed\n{out}")
    finally:
        # Nothing it started may outlive it either.
        kill_group(proc)
    if proc.returncode != 0:
        raise Failure(f"{what}: exit status {proc.returncode}\n{out}")
    return out


def kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def lines_after(out, key):
    """The rest of every output line that starts with key and a space."""
    return [line[len(key) + 1:] for line in out.splitlines() if line.startswith(key + " ")]


def scratch_env(home, ardour_libs=None):
    env = dict(os.environ)
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    if ardour_libs:
        env["LD_LIBRARY_PATH"] = ardour_libs
    return env


def read_wav(path):
    rate, data = scipy.io.wavfile.read(path)
    if data.dtype.kind == "i":
        data = data / float(2 ** (8 * data.dtype.itemsize - 1))
    return rate, np.asarray(data, dtype=np.float64)


def db(power):
    return 10 * np.log10(power + 1e-30)


def install_plugin(args, home):
    """Copies the bundle into the scratch ~/.vst3 and has Ardour's scanner index it."""
    bundle = os.path.join(home, ".vst3", os.path.basename(os.path.normpath(args.bundle)))
    shutil.copytree(args.bundle, bundle)
    # Ardour trusts a cache entry only when it is newer than the module in whole seconds, and
    # a fresh build may have written the module within the same second.
    past = time.time() - 10
    for module in glob.glob(os.path.join(bundle, "Contents", "*", "*.so")):
        os.utime(module, (past, past))
    libs = os.path.dirname(args.scanner)
    run("ardour-vst3-scanner", [args.scanner, bundle], 60, scratch_env(home, libs))


def make_session(args, work, home, noise):
    """A session whose track "Noise" plays the noise file from the start."""
    session = os.path.join(work, "session")
    out = run("making the session", [args.ardour_lua, os.path.join(HERE, "ardour_make_session.lua"),
                                      session, SESSION_NAME, str(RATE), str(FRAMES)], 90, scratch_env(home))
    sources = sorted(lines_after(out, "source"))
    found = [glob.glob(os.path.join(session, "interchange", "*", "audiofiles", glob.escape(name)))
             for name in sources]
    if [name[-6:] for name in sources] != ["%L.wav", "%R.wav"] or [len(f) for f in found] != [1, 1]:
        raise Failure(f"expected the left and right files of one stereo region, got {sources}\n{out}")
    # The region's own files get the noise, one channel each, in Ardour's native 32-bit float.
    for channel, [path] in enumerate(found, start=1):
        run("writing the channel file", [args.sox, noise, "-e", "floating-point", "-b", "32", path,
                                         "remix", str(channel)], 30)
        frames = int(run("reading the channel file", [args.sox, "--i", "-s", path], 30))
        if frames != FRAMES:
            raise Failure(f"{path} holds {frames} frames, not {FRAMES}")
    return session


def balance(args, path, work):
    """The twelve-band balance of the file after the settling time."""
    trimmed = os.path.join(work, "settled-" + os.path.basename(path))
    run("trimming", [args.sox, path, trimmed, "trim", str(SETTLE_SECONDS)], 30)
    out = run("band_balance.py", [sys.executable, args.balance, trimmed], 60)
    return np.array([float(v) for v in out.split()])


def check(args, work, home):
    noise = os.path.join(work, "noise.wav")
    # Pink noise with +6 dB below 200 Hz and -4 dB above 6 kHz; -R repeats the same noise.
    run("making the noise", [args.sox, "-R", "-n", "-r", str(RATE), "-c", "2", "-b", "24", noise,
                             "synth", str(SECONDS), "pinknoise", "vol", "0.3",
                             "bass", "+6", "200", "treble", "-4", "6000"], 30)
    install_plugin(args, home)
    session = make_session(args, work, home, noise)

    export_dir = os.path.join(work, "export")
    os.makedirs(export_dir)
    out = run("processing and exporting in Ardour",
              [args.ardour_lua, os.path.join(HERE, "ardour_process.lua"), session, SESSION_NAME,
               str(FRAMES), export_dir] + SETTINGS, 180, scratch_env(home))
    print(out)
    exported = os.path.join(export_dir, "output.wav")
    if not os.path.isfile(exported):
        raise Failure(f"Ardour reported a finished export but wrote no {exported}")

    rate, data = read_wav(exported)
    if rate != RATE or data.shape != (FRAMES, 2):
        raise Failure(f"the export is {data.shape} at {rate} Hz, not ({FRAMES}, 2) at {RATE} Hz")
    level = db(np.mean(data[SETTLE_SECONDS * RATE:] ** 2))
    if level < -50:
        raise Failure(f"the export is silent ({level:.1f} dBFS RMS)")

    before, after = balance(args, noise, work), balance(args, exported, work)
    print("band balance of the noise:  " + " ".join(f"{v:6.2f}" for v in before))
    print("band balance of the export: " + " ".join(f"{v:6.2f}" for v in after))
    spread_before = sum(abs(before[i]) for i in MID_BANDS)
    spread_after = sum(abs(after[i]) for i in MID_BANDS)
    print(f"summed mid-band deviation: {spread_before:.2f} dB before, {spread_after:.2f} dB after")
    if spread_after > 0.5 * spread_before:
        raise Failure("the mid-band deviation from the balanced target did not fall by half")
    for band, (b, a) in enumerate(zip(before, after), start=1):
        if abs(a) > abs(b) + 0.5:
            raise Failure(f"band {band} moved away from the balanced target: {b:.2f} dB -> {a:.2f} dB")

    # Our own host, same noise, same settings, same block size: Ardour must drive the plug-in
    # alike, so the two differ only by the export's 16-bit dither.
    block = lines_after(out, "block-size")
    if len(block) != 1:
        raise Failure("Ardour did not report its block size")
    rendered = os.path.join(work, "rendered.wav")
    cmd = [args.render, "--plugin", args.bundle, "--block", block[0]]
    for setting in SETTINGS:
        cmd += ["--set", setting]
    run("alvemorne-render", cmd + [noise, rendered], 60)
    _, reference = read_wav(rendered)
    if reference.shape != data.shape:
        raise Failure(f"alvemorne-render wrote {reference.shape}, Ardour {data.shape}")
    gap = db(np.mean(reference ** 2)) - db(np.mean((data - reference) ** 2))
    print(f"Ardour's export differs from alvemorne-render's by {gap:.1f} dB below the signal")
    if gap < 50:
        raise Failure("Ardour's export differs from what alvemorne-render makes of the same input")


def main():
    parser = argparse.ArgumentParser()
    for name in ["--bundle", "--render", "--ardour-lua", "--scanner", "--sox", "--balance"]:
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    args.bundle = os.path.abspath(args.bundle)
    # A termination request unwinds through run(), which kills the running group.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))

    work = tempfile.mkdtemp(prefix="alvemorne-ardour-")
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".vst3"))
    started = time.monotonic()
    try:
        check(args, work, home)
    except Failure as failure:
        print(f"FAILED: {failure}\nscratch folder kept: {work}")
        return 1
    print(f"passed in {time.monotonic() - started:.1f} s")
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
