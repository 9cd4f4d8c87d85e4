"""Writes the factory preset and target texts from the published tables, independently of the
program: the two presets (version 5 state chunks in base64), then the six targets, each text
followed by one empty line."""

import base64
import math
import struct

# Default of every parameter, index order.
DEFAULTS = [
    50, 50, -40, 6, 9,                      # Amount .. Max Cut
    0, 120, 1, 0, 300, 1, 0, 3000, 1, 0, 10000, 1,  # Low, Body, Presence, Air: target, freq, on
    20, 1, 20000, 1,                        # HP freq, on; LP freq, on
    0, 0, 0,                                # Output, Bypass, Tilt
    0, 20, 20000,                           # Unused auto gain, Range low, Range high
    0, 100, 0.707, 1, 0, 400, 1, 1, 0, 2500, 1, 1, 0, 8000, 0.707, 1,  # Pre-EQ 1..4
    1, 1, 50,                               # Pre-EQ 1 shelf, 4 shelf, respect
    100, 100, 100, 100, 100, 100, 100, 100, # per-band limits
    1, 1,                                   # HP, LP slope
]
assert len(DEFAULTS) == 56

BAND_CENTRES = [100, 158.74, 251.98, 400, 634.96, 1007.94, 1600, 2539.84, 4031.75, 6400, 10159.4, 16127]

TARGETS = [
    ("Female speech", "-10.973 1.316 2.213 2.973 4.772 5.145 -0.022 -5.152 -9.929 -11.856 -10.865 -22.032"),
    ("Female vocals pop", "-16.951 -3.814 2.559 2.690 0.768 1.600 1.708 -3.106 -6.219 -6.482 -5.313 -14.984"),
    ("Female vocals rock", "-28.622 -16.667 -3.687 -0.241 1.455 5.930 3.156 -0.623 -5.990 -7.389 -7.231 -20.129"),
    ("Male speech", "-1.322 1.174 2.931 6.236 5.584 2.962 -0.038 -7.165 -10.511 -9.760 -10.371 -23.382"),
    ("Male vocals pop", "-16.209 -3.047 1.036 0.548 5.059 3.928 1.613 -4.560 -7.625 -7.506 -8.378 -15.707"),
    ("Male vocals rock", "-27.419 -14.612 -3.615 -0.955 0.706 0.882 4.623 2.649 -3.017 -5.567 -11.852 -28.264"),
]

PRESETS = [
    {
        "name": "Audience mics", "size": (720, 532), "target": None,
        "values": {0: 82.87417763157896, 1: 81.13839285714283, 17: 145.644646838553, 19: 13534.0916093627,
                   25: 191.6116989448987, 26: 11878.713100165232,
                   46: 12, 47: 18, 48: 12, 49: 18, 50: 12, 51: 18, 52: 12, 53: 18},
    },
    {
        "name": "Live vocals", "size": (540, 399), "target": "Female vocals rock",
        "values": {0: 86.4922950142309, 1: 100.0, 2: -42.95720672607422, 3: 6.047986711774557,
                   4: 10.813891819545201, 6: 194.4856959257985, 9: 394.5769105660356,
                   11: -6.000000000000001, 12: 1707.8394593591631, 15: 10000.00000000001,
                   17: 249.9999999999999, 19: 12224.072287494217, 24: 1.0, 25: 146.41977969477244,
                   26: 12902.92831962993, 28: 100.00000000000004, 31: -2.9000000000000004,
                   32: 368.09237117593557, 33: 2.5582426804165914, 35: -3.0999999999999983,
                   36: 1351.155434872365, 39: 3.4000000000000012, 40: 6192.534062502625,
                   46: 1.0, 47: 18, 48: 1.0, 49: 18, 50: 12, 51: 18, 52: 12, 53: 18},
    },
]


def user_curve(values, fc):
    """Gaussian bells of 0.7 octave for the four user bands that are on, plus the tilt."""
    user = 0.0
    for k in range(4):
        target, freq, on = values[5 + 3 * k], values[6 + 3 * k], values[7 + 3 * k]
        x = math.log2(fc / freq)
        bell = math.exp(-x * x / 0.98)
        if on >= 0.5:
            user += target * bell
    return values[23] * math.log2(fc / 1000.0) + user


def chunk(preset):
    values = [float(v) for v in DEFAULTS]
    for index, value in preset["values"].items():
        values[index] = float(value)
    second = [0.0] * 12
    source = b""
    if preset["target"]:
        second = [float(t) for t in dict(TARGETS)[preset["target"]].split()]
        source = preset["target"].encode()
    first = [second[i] - user_curve(values, BAND_CENTRES[i]) if preset["target"] else 0.0 for i in range(12)]
    name = preset["name"].encode()
    out = struct.pack("<4s", b"1SWM")  # 'MWS1' as a little-endian integer
    out += struct.pack("<iiiii", 5, 5, preset["size"][0], preset["size"][1], 1 if preset["target"] else 0)
    out += struct.pack("<12d", *first)
    out += struct.pack("<i", len(source)) + source
    out += struct.pack("<24d", *values[0:24])
    out += struct.pack("<12d", *second)
    out += struct.pack("<ii", 0, 30)
    out += struct.pack("<30d", *values[24:54])
    out += struct.pack("<i", 0)
    out += struct.pack("<i", len(name)) + name
    out += struct.pack("<i", 0)
    return out


texts = []
for preset in PRESETS:
    state = base64.b64encode(chunk(preset)).decode()
    texts.append("Alvemorne preset 1\nname=%s\nstate=%s\n" % (preset["name"], state))
for name, balance in TARGETS:
    texts.append("Alvemorne target 1\nname=%s\nbalance=%s\n" % (name, balance))
print("\n".join(texts), end="")
