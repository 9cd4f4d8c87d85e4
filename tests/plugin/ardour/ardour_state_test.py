"""Alvemorne's state through a real DAW. Our own host makes a state with parameters away from
their defaults and a target learned from a reference file; it goes into an Ardour 7 session the
way Ardour keeps a VST3 state. Ardour restores it, exports the track and saves the session with
the plug-in's own save; a second Ardour run reloads that session and exports again.

Both runs must show the same parameters, the saved session must hold the state as it went in,
the two exports must agree, and they must match what our own host makes of the same state (and
not what it makes without the target).

usage: ardour_state_test.py --helpers DIR --bundle DIR --render EXE --ardour-lua EXE
                            --scanner EXE --sox EXE
"""
import argparse
import base64
import os
import re
import shutil
import signal
import struct
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SETTINGS = ["Amount=80", "Speed=100", "Tilt=1.5", "Low Target=3", "HP Freq=40", "LP Slope=3",
            "Pre-EQ 2 Gain=-2", "Max Boost=9", "Presence Max Cut=60"]
PARAMS = 56


def state_params(state):
    """The 56 plain parameter values of a version 7 state."""
    n = struct.unpack_from("<i", state, 120)[0]
    first = struct.unpack_from("<24d", state, 124 + n)
    rest = struct.unpack_from("<32d", state, 420 + n)
    return list(first) + list(rest)


def session_chunk(session_file):
    """The session text, the span of Alvemorne's base64 chunk in it, and the chunk's bytes."""
    with open(session_file, encoding="utf-8") as f:
        text = f.read()
    found = re.findall(r"<chunk>([^<]*)</chunk>", text)
    if len(found) != 1:
        raise host.Failure(f"expected one plug-in state in {session_file}, found {len(found)}")
    match = re.search(r"<chunk>([^<]*)</chunk>", text)
    return text, match.span(1), base64.b64decode(match.group(1))


def component_state(container):
    """The component's part of Ardour's VST3 state container ("VST3", class, chunk list)."""
    if container[:4] != b"VST3":
        raise host.Failure("the session's plug-in state is not a VST3 state container")
    (list_at,) = struct.unpack_from("<q", container, 40)
    if container[list_at:list_at + 4] != b"List":
        raise host.Failure("the VST3 state container has no chunk list")
    (count,) = struct.unpack_from("<i", container, list_at + 4)
    for k in range(count):
        entry = list_at + 8 + 20 * k
        offset, size = struct.unpack_from("<qq", container, entry + 4)
        if container[entry:entry + 4] == b"Comp":
            return container[offset:offset + size]
    raise host.Failure("the VST3 state container has no component state")


def with_component(container, state):
    """The container with its component state replaced and an empty controller state."""
    head = container[:40]
    list_at = 48 + len(state)
    chunk_list = b"List" + struct.pack("<i", 2) + b"Comp" + struct.pack("<qq", 48, len(state)) + \
        b"Cont" + struct.pack("<qq", list_at, 0)
    return head + struct.pack("<q", list_at) + state + chunk_list


def ardour_export(args, session, home, work, label):
    export_dir = os.path.join(work, "export-" + label)
    os.makedirs(export_dir)
    out = host.run(f"Ardour, {label}", [args.ardour_lua, os.path.join(HERE, "ardour_state.lua"), session,
                                        host.SESSION_NAME, "export", str(host.FRAMES), export_dir],
                   180, host.scratch_env(home))
    values = dict(line.rsplit("=", 1) for line in host.lines_after(out, "parameter"))
    block = host.lines_after(out, "block-size")
    _, data = host.read_wav(os.path.join(export_dir, "output.wav"))
    return values, block[0] if len(block) == 1 else None, data


def gap_db(reference, other):
    return host.db(np.mean(reference ** 2)) - host.db(np.mean((other - reference) ** 2))


def check(args, work, home):
    noise = os.path.join(work, "noise.wav")
    reference = os.path.join(work, "Bright reference.wav")
    host.run("making the noise", [args.sox, "-R", "-n", "-r", str(host.RATE), "-c", "2", "-b", "24", noise,
                                  "synth", str(host.SECONDS), "pinknoise", "vol", "0.3"], 30)
    host.run("making the reference", [args.sox, "-R", "-n", "-r", str(host.RATE), "-c", "2", "-b", "24",
                                      reference, "synth", "12", "pinknoise", "vol", "0.3",
                                      "bass", "-6", "150", "treble", "+6", "5000"], 30)
    learned = os.path.join(work, "learned.state")
    cmd = [args.render, "--plugin", args.bundle, "--reference", reference, "--state-out", learned]
    for setting in SETTINGS:
        cmd += ["--set", setting]
    host.run("learning the target in our own host", cmd + [noise, os.path.join(work, "learning.wav")], 120)
    with open(learned, "rb") as f:
        state = f.read()
    if struct.unpack_from("<i", state, 20)[0] != 1:
        raise host.Failure("our own host saved no learned target")
    params = state_params(state)

    host.install_plugin(args, home)
    session = host.make_session(args, work, home, noise)
    host.run("inserting Alvemorne", [args.ardour_lua, os.path.join(HERE, "ardour_state.lua"), session,
                                     host.SESSION_NAME, "insert"], 90, host.scratch_env(home))
    session_file = os.path.join(session, host.SESSION_NAME + ".ardour")
    text, (start, end), container = session_chunk(session_file)
    injected = base64.b64encode(with_component(container, state)).decode("ascii")
    with open(session_file, "w", encoding="utf-8") as f:
        f.write(text[:start] + injected + text[end:])

    first_values, block, first = ardour_export(args, session, home, work, "restoring our state")
    saved = component_state(session_chunk(session_file)[2])
    second_values, _, second = ardour_export(args, session, home, work, "reloading the saved session")

    names = [re.match(r"\s*\d+\s+(.+?)\s{2,}", line).group(1)
             for line in host.run("listing the parameters", [args.render, "--list"], 30).splitlines()
             if re.match(r"\s*\d+ ", line) and int(line.split()[0]) < PARAMS]
    if len(names) != PARAMS:
        raise host.Failure(f"alvemorne-render lists {len(names)} parameters, not {PARAMS}")
    for run_name, values in [("first", first_values), ("second", second_values)]:
        # Ardour leaves out the parameters that cannot be automated.
        shown = [i for i in range(PARAMS) if names[i] in values]
        if len(shown) < PARAMS - 2:
            raise host.Failure(f"the {run_name} Ardour run shows only {len(shown)} of our parameters")
        for i in shown:
            value = float(values[names[i]])
            if abs(value - params[i]) > 1e-5 * max(1.0, abs(params[i])):
                raise host.Failure(f"{run_name} run: {names[i]} is {value}, the state holds {params[i]}")
    # Ardour hands every parameter back through its single-precision normalised value after a
    # restore, so parameters may move in their eighth digit; everything else must be as it was.
    n = struct.unpack_from("<i", state, 120)[0]
    param_bytes = set(range(124 + n, 124 + n + 24 * 8)) | set(range(420 + n, 420 + n + 32 * 8))
    if len(saved) != len(state) or any(saved[k] != state[k] for k in range(len(state)) if k not in param_bytes):
        raise host.Failure(f"the session Ardour saved holds another target, text or field "
                           f"({len(saved)} bytes, {len(state)} went in)")
    for i, (a, b) in enumerate(zip(state_params(state), state_params(saved))):
        if abs(a - b) > 1e-6 * max(1.0, abs(a)):
            raise host.Failure(f"the session Ardour saved holds {b} for parameter {i}, not {a}")
    print(f"the two Ardour exports differ by {gap_db(first, second):.1f} dB below the signal")
    if gap_db(first, second) < 50:
        raise host.Failure("the reloaded session does not process as the first run did")
    if block is None:
        raise host.Failure("Ardour did not report its block size")
    rendered = os.path.join(work, "rendered.wav")
    host.run("alvemorne-render with the state",
             [args.render, "--plugin", args.bundle, "--block", block, "--state-in", learned, noise, rendered], 60)
    _, ours = host.read_wav(rendered)
    print(f"Ardour's export differs from our host's by {gap_db(ours, first):.1f} dB below the signal")
    if gap_db(ours, first) < 50:
        raise host.Failure("Ardour's export differs from what our own host makes of the same state")
    plain = os.path.join(work, "without-target.wav")
    cmd = [args.render, "--plugin", args.bundle, "--block", block]
    for setting in SETTINGS:
        cmd += ["--set", setting]
    host.run("alvemorne-render without the target", cmd + [noise, plain], 60)
    _, untargeted = host.read_wav(plain)
    print(f"without the target our host differs by {gap_db(untargeted, first):.1f} dB below the signal")
    if gap_db(untargeted, first) > 40:
        raise host.Failure("the learned target makes no audible difference: the check proves nothing")


def main():
    parser = argparse.ArgumentParser()
    for name in ["--helpers", "--bundle", "--render", "--ardour-lua", "--scanner", "--sox"]:
        parser.add_argument(name, required=True)
    args = parser.parse_args()
    args.bundle = os.path.abspath(args.bundle)
    sys.path.insert(0, args.helpers)
    global host
    import ardour_host_test as host  # the integration test's process, session and file helpers

    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    work = tempfile.mkdtemp(prefix="alvemorne-ardour-state-")
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".vst3"))
    started = time.monotonic()
    try:
        check(args, work, home)
    except host.Failure as failure:
        print(f"FAILED: {failure}\nscratch folder kept: {work}")
        return 1
    print(f"passed in {time.monotonic() - started:.1f} s")
    shutil.rmtree(work)
    return 0


sys.exit(main())
