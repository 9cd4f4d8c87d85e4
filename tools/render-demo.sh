#!/usr/bin/env bash
# The main job: builds the project and runs a bass-heavy noise recording through Alvemorne
# at Amount 100, printing the band gains it adapted to and the balance it measured.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup-debian.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target alvemorne-render

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Ten seconds of stereo pink noise with a +6 dB bass shelf and a -4 dB treble shelf.
sox -n -r 48000 -c 2 -b 24 "$work/input.wav" synth 10 pinknoise vol 0.3 bass +6 200 treble -4 6000
build/release/tools/render/alvemorne-render --set "Amount=100" --set "Speed=80" "$work/input.wav" "$work/output.wav"
echo "input  level: $(sox "$work/input.wav" -n stats 2>&1 | awk '/RMS lev dB/ {print $4}') dB RMS"
echo "output level: $(sox "$work/output.wav" -n stats 2>&1 | awk '/RMS lev dB/ {print $4}') dB RMS"
