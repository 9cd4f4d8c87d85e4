"""alvemorne-render --target: a factory target by name and a .mwtarget file become the target
the run reports; a file that does not read stops the run with the reader's reason; a state saved
with a target whose name is not UTF-8 restores."""
import os
import subprocess
import sys
import tempfile

render, sox = sys.argv[1], sys.argv[2]


def run(folder, *args):
    out = os.path.join(folder, "out.wav")
    return subprocess.run([render, *args, os.path.join(folder, "in.wav"), out],
                          capture_output=True, text=True, timeout=120)


def target_line(stdout):
    for line in stdout.splitlines():
        if line.startswith("target (dB)"):
            return [float(v) for v in line.split()[2:]]
    raise AssertionError("no target line in:\n" + stdout)


failures = []
with tempfile.TemporaryDirectory() as folder:
    env_home = os.path.join(folder, "data")
    os.environ["XDG_DATA_HOME"] = env_home
    subprocess.run([sox, "-n", "-r", "48000", "-c", "2", "-b", "24", os.path.join(folder, "in.wav"),
                    "synth", "1", "pinknoise", "vol", "0.3"], check=True)
    # Filters off, so the engine's target is the curve itself.
    plain = ["--set", "HP On=off", "--set", "LP On=off"]

    r = run(folder, *plain, "--target", "Male vocals rock")
    want = [-27.419, -14.612, -3.615, -0.955, 0.706, 0.882, 4.623, 2.649, -3.017, -5.567, -11.852, -28.264]
    if r.returncode != 0:
        failures.append("factory target: exit %d: %s" % (r.returncode, r.stderr))
    elif any(abs(a - b) > 0.006 for a, b in zip(target_line(r.stdout), want)):
        failures.append("factory target: target line %s" % target_line(r.stdout))

    path = os.path.join(folder, "mine.mwtarget")
    with open(path, "w") as f:
        f.write("Alvemorne target 1\nname=Mine\nbalance=1 2 3 4 5 6 7 8 9 10 11 12\n")
    r = run(folder, *plain, "--target", path)
    if r.returncode != 0:
        failures.append("target file: exit %d: %s" % (r.returncode, r.stderr))
    elif any(abs(a - b) > 0.006 for a, b in zip(target_line(r.stdout), range(1, 13))):
        failures.append("target file: target line %s" % target_line(r.stdout))

    r = run(folder, "--target", os.path.join(folder, "missing.mwtarget"))
    if r.returncode == 0 or "not an Alvemorne target: missing" not in r.stderr:
        failures.append("missing file: exit %d, stderr %r" % (r.returncode, r.stderr))

    # A name that is not UTF-8 must not make the saved state one that cannot be restored.
    latin = os.path.join(folder, "cafe.mwtarget")
    with open(latin, "wb") as f:
        f.write(b"Alvemorne target 1\nname=Caf\xe9\nbalance=1 2 3 4 5 6 7 8 9 10 11 12\n")
    state = os.path.join(folder, "s.bin")
    r = run(folder, *plain, "--target", latin, "--state-out", state)
    if r.returncode != 0:
        failures.append("Latin-1 name, saving: exit %d: %s" % (r.returncode, r.stderr))
    else:
        r = run(folder, "--state-in", state)
        if r.returncode != 0:
            failures.append("Latin-1 name, restoring the saved state: exit %d: %s" % (r.returncode, r.stderr))
        elif any(abs(a - b) > 0.006 for a, b in zip(target_line(r.stdout), range(1, 13))):
            failures.append("Latin-1 name, restored target line %s" % target_line(r.stdout))

for f in failures:
    print("FAILED:", f)
print("%d passed, %d failed" % (4 - len(failures), len(failures)))
sys.exit(1 if failures else 0)
