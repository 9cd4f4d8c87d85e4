"""alvemorne-render --screenshot: after the run the editor is drawn offscreen and written as a PNG
of 720 x 532 times the scale; a scale outside 0.75..2 is refused before the run; a file that
cannot be written stops the run with a reason."""
import os
import struct
import subprocess
import sys
import tempfile

render, sox = sys.argv[1], sys.argv[2]


def run(folder, *args):
    out = os.path.join(folder, "out.wav")
    return subprocess.run([render, *args, os.path.join(folder, "in.wav"), out],
                          capture_output=True, text=True, timeout=120)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


failures = []
with tempfile.TemporaryDirectory() as folder:
    os.environ["XDG_DATA_HOME"] = os.path.join(folder, "data")
    subprocess.run([sox, "-n", "-r", "48000", "-c", "2", os.path.join(folder, "in.wav"),
                    "synth", "1", "pinknoise", "vol", "0.3"], check=True)

    for scale, size in (([], (720, 532)), (["--scale", "2"], (1440, 1064)), (["--scale", "0.75"], (540, 399))):
        shot = os.path.join(folder, "shot.png")
        if os.path.exists(shot):
            os.remove(shot)
        r = run(folder, "--screenshot", shot, *scale)
        if r.returncode != 0:
            failures.append("%s: exit %d: %s" % (scale, r.returncode, r.stderr))
        elif png_size(shot) != size:
            failures.append("%s: size %s, not %s" % (scale, png_size(shot), size))

    for bad in ("3", "0.5", "1,5", "two"):
        r = run(folder, "--screenshot", os.path.join(folder, "bad.png"), "--scale", bad)
        if r.returncode != 2 or "--scale" not in r.stderr:
            failures.append("scale %s: exit %d: %s" % (bad, r.returncode, r.stderr))

    r = run(folder, "--screenshot", os.path.join(folder, "missing", "shot.png"))
    if r.returncode != 1 or "could not write the screenshot" not in r.stderr:
        failures.append("unwritable file: exit %d: %s" % (r.returncode, r.stderr))

for f in failures:
    print("FAILED:", f)
print("%d passed, %d failed" % (8 - len(failures), len(failures)))
sys.exit(1 if failures else 0)
