"""Rewrites a RIFF WAV file as RF64 (EBU Tech 3306): "RF64" header, a ds64 chunk with the
64-bit sizes, the original fmt chunk, and a data chunk whose 32-bit size is 0xFFFFFFFF.

usage: make_rf64.py IN.wav OUT.wav
"""
import struct
import sys


def chunks(body):
    pos = 0
    while pos + 8 <= len(body):
        tag, size = body[pos:pos + 4], struct.unpack("<I", body[pos + 4:pos + 8])[0]
        yield tag, body[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)


def main():
    src = open(sys.argv[1], "rb").read()
    assert src[:4] == b"RIFF" and src[8:12] == b"WAVE"
    found = dict(chunks(src[12:]))
    fmt, data = found[b"fmt "], found[b"data"]
    fmt_chunk = b"fmt " + struct.pack("<I", len(fmt)) + fmt + (b"\0" if len(fmt) & 1 else b"")
    riff_size = 4 + (8 + 28) + len(fmt_chunk) + 8 + len(data)
    frames = len(data) // struct.unpack("<H", fmt[12:14])[0]
    ds64_chunk = b"ds64" + struct.pack("<I", 28) + struct.pack("<QQQI", riff_size, len(data), frames, 0)
    with open(sys.argv[2], "wb") as out:
        out.write(b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64_chunk + fmt_chunk)
        out.write(b"data" + struct.pack("<I", 0xFFFFFFFF) + data)


main()
