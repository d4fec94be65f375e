"""The PNG writer of the picture scripts: rows of pixels, each an RGB or
RGBA tuple (RGBA where a picture has clear ground), as one image file."""
import struct
import zlib


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    colour = 6 if len(pixels[0][0]) == 4 else 2
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))
