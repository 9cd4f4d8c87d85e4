"""alvemorne-render writes integer samples beyond full scale clipped, never wrapped round to the
other sign, and says how many it clipped; floating-point output keeps them as they are."""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

render, sox = sys.argv[1], sys.argv[2]
GAIN = 10 ** (6 / 20)
# Every stage but the output gain off, so the output is the input times the gain.
TRANSPARENT = ["--set", "Amount=0", "--set", "HP On=off", "--set", "LP On=off", "--set", "Output=6"]


def data_chunk(path):
    """The bytes of a RIFF WAVE file's data chunk, walking the chunks (sox writes the
    extensible format, which Python's wave module does not read)."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path
    at = 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if tag == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError("no data chunk in " + path)


def read_pcm24(path):
    raw = np.frombuffer(data_chunk(path), dtype=np.uint8).reshape(-1, 3).astype(np.int32)
    value = raw[:, 0] | (raw[:, 1] << 8) | (raw[:, 2] << 16)
    value = np.where(value >= 1 << 23, value - (1 << 24), value)
    return value / float(1 << 23)


def read_float32(path):
    return np.frombuffer(data_chunk(path), dtype="<f4").astype(np.float64)


def clipped_count(stderr):
    m = re.search(r"clipped (\d+) samples", stderr)
    return int(m.group(1)) if m else None


failures = []
with tempfile.TemporaryDirectory() as folder:
    os.environ["XDG_DATA_HOME"] = os.path.join(folder, "data")
    pcm_in, pcm_out = os.path.join(folder, "in24.wav"), os.path.join(folder, "out24.wav")
    subprocess.run([sox, "-n", "-r", "48000", "-c", "1", "-b", "24", pcm_in, "synth", "1", "sine", "1000",
                    "gain", "-1"], check=True)
    r = subprocess.run([render, *TRANSPARENT, pcm_in, pcm_out], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        failures.append("24-bit: exit %d: %s" % (r.returncode, r.stderr))
    else:
        x, y = read_pcm24(pcm_in), read_pcm24(pcm_out)
        want = np.clip(x * GAIN, -1.0, 1.0)
        worst = np.max(np.abs(y - want))
        if worst > 1e-5:
            failures.append("24-bit: output differs from the clipped input by %.6f (a wrapped sample?)" % worst)
        expected = int(np.sum(np.abs(x * GAIN) > 1.0))
        got = clipped_count(r.stderr)
        if got is None or abs(got - expected) > max(2, expected // 100):
            failures.append("24-bit: warning reports %r clipped samples, %d expected; stderr %r"
                            % (got, expected, r.stderr))

    float_in, float_out = os.path.join(folder, "in32f.wav"), os.path.join(folder, "out32f.wav")
    subprocess.run([sox, "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", float_in, "synth", "1",
                    "sine", "1000", "gain", "-1"], check=True)
    r = subprocess.run([render, *TRANSPARENT, float_in, float_out], capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        failures.append("float: exit %d: %s" % (r.returncode, r.stderr))
    else:
        x, y = read_float32(float_in), read_float32(float_out)
        if len(x) != len(y) or np.max(np.abs(y - x * GAIN)) > 1e-5:
            failures.append("float: output is not the input times the gain")
        if np.max(y) <= 1.5:
            failures.append("float: the peak %.3f was clipped" % np.max(y))
        if clipped_count(r.stderr) is not None:
            failures.append("float: a clipping warning for float output: %r" % r.stderr)

for f in failures:
    print("FAILED:", f)
print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
