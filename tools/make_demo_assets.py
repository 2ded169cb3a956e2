#!/usr/bin/env python3
"""Draws the pictures and synthesises the sounds of the bundled demos.

    tools/make_demo_assets.py [DEMOS_DIR]     (default: demos/ of this tree)

Writes DEMOS_DIR/pictures/*.gif (GIF89a, LZW, some with a transparent
colour) and DEMOS_DIR/sounds/*.wav (mono PCM, 8-bit unsigned or 16-bit
signed). Everything is computed here, so the same run gives the same bytes.
The files are committed; run this again only after changing it.
"""
import math
import os
import struct
import sys

# ---------------------------------------------------------------- GIF


def lzw_codes(pixels, min_size):
    """The LZW code stream of the pixels as (code, width) pairs."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    out = [(clear, min_size + 1)]
    table = {bytes([i]): i for i in range(clear)}
    next_code, width = eoi + 1, min_size + 1
    w = b""
    for p in pixels:
        wc = w + bytes([p])
        if wc in table:
            w = wc
            continue
        out.append((table[w], width))
        if next_code < 4095:
            table[wc] = next_code
            next_code += 1
            # The decoder learns each entry one code later than we do.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            out.append((clear, width))
            table = {bytes([i]): i for i in range(clear)}
            next_code, width = eoi + 1, min_size + 1
        w = bytes([p])
    if w:
        out.append((table[w], width))
    out.append((eoi, width))
    return out


def pack_bits(codes):
    data, acc, n = bytearray(), 0, 0
    for code, width in codes:
        acc |= code << n
        n += width
        while n >= 8:
            data.append(acc & 255)
            acc >>= 8
            n -= 8
    if n:
        data.append(acc & 255)
    return bytes(data)


def write_gif(path, width, height, pixels, palette, transparent=None):
    """pixels: width*height palette indexes, top row first; palette: RGB triples."""
    bits = max(1, (len(palette) - 1).bit_length())
    size = 1 << bits
    table = list(palette) + [(0, 0, 0)] * (size - len(palette))
    min_size = max(2, bits)
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0)
    for r, g, b in table:
        out += bytes((r, g, b))
    if transparent is not None:
        out += bytes((0x21, 0xF9, 4, 1, 0, 0, transparent, 0))
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out.append(min_size)
    data = pack_bits(lzw_codes(pixels, min_size))
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3b"
    with open(path, "wb") as f:
        f.write(out)


class Canvas:
    """A small index-colour picture with the few shapes the demos need."""

    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [fill] * (w * h)

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y * self.w + x] = c

    def ellipse(self, cx, cy, rx, ry, c):
        for y in range(self.h):
            for x in range(self.w):
                dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
                if dx * dx + dy * dy <= 1.0:
                    self.px[y * self.w + x] = c

    def polygon(self, pts, c):
        for y in range(self.h):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(pts, pts[1:] + pts[:1]):
                if (ya <= yc) != (yb <= yc):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(max(0, math.ceil(a - 0.5)), min(self.w, math.floor(b - 0.5) + 1)):
                    self.px[y * self.w + x] = c


def ship(path):
    # A little rocket on a transparent background (index 0).
    pal = [(0, 0, 0), (250, 250, 250), (200, 50, 50), (50, 100, 200), (250, 200, 0),
           (150, 150, 150), (250, 100, 0)]
    cv = Canvas(40, 64)
    cv.polygon([(20, 1), (30, 18), (30, 46), (10, 46), (10, 18)], 1)
    cv.polygon([(20, 1), (27, 12), (13, 12)], 2)
    cv.ellipse(20, 24, 5.5, 5.5, 5)
    cv.ellipse(20, 24, 4, 4, 3)
    cv.polygon([(10, 32), (2, 50), (10, 46)], 2)
    cv.polygon([(30, 32), (38, 50), (30, 46)], 2)
    cv.rect(18, 30, 22, 46, 5)
    cv.polygon([(12, 47), (28, 47), (20, 63)], 6)
    cv.polygon([(15, 47), (25, 47), (20, 57)], 4)
    write_gif(path, cv.w, cv.h, cv.px, pal, transparent=0)


def planet(path):
    # A ringed planet, transparent around it.
    pal = [(0, 0, 0), (200, 150, 50), (250, 200, 100), (150, 100, 50), (200, 200, 250),
           (100, 150, 200)]
    cv = Canvas(80, 56)
    cv.ellipse(40, 28, 38, 10, 4)
    cv.ellipse(40, 28, 33, 7, 0)
    cv.ellipse(40, 28, 20, 20, 1)
    for y in range(cv.h):
        for x in range(cv.w):
            if cv.px[y * cv.w + x] == 1:
                band = int((y - 8) / 5) % 3
                cv.px[y * cv.w + x] = (1, 2, 3)[band]
    cv.ellipse(33, 20, 4, 3, 2)
    # the front half of the ring crosses the planet
    for y in range(28, cv.h):
        for x in range(cv.w):
            dx, dy = (x + 0.5 - 40) / 38, (y + 0.5 - 28) / 10
            ex, ey = (x + 0.5 - 40) / 33, (y + 0.5 - 28) / 7
            if dx * dx + dy * dy <= 1.0 and ex * ex + ey * ey > 1.0:
                cv.put(x, y, 5 if dy > 0.5 else 4)
    write_gif(path, cv.w, cv.h, cv.px, pal, transparent=0)


def tile(path):
    # A 16x16 brick tile for filled shapes.
    pal = [(150, 50, 0), (200, 100, 50), (200, 200, 200)]
    cv = Canvas(16, 16, 1)
    cv.rect(0, 7, 16, 8, 2)
    cv.rect(0, 15, 16, 16, 2)
    cv.rect(7, 0, 8, 7, 2)
    cv.rect(15, 8, 16, 15, 2)
    for y in range(16):
        for x in range(16):
            if cv.px[y * 16 + x] == 1 and (x * 7 + y * 3) % 11 == 0:
                cv.px[y * 16 + x] = 0
    write_gif(path, 16, 16, cv.px, pal)


def postcard(path):
    # A landscape at dusk: sky bands, a sun, mountains and the sea.
    sky = [(50, 0, 100), (100, 0, 150), (150, 50, 150), (200, 50, 100), (250, 100, 50),
           (250, 150, 50)]
    pal = sky + [(250, 250, 100), (50, 50, 100), (0, 0, 50), (0, 50, 100), (50, 100, 150),
                 (250, 200, 100), (0, 0, 0), (250, 250, 250)]
    w, h = 240, 140
    cv = Canvas(w, h)
    for y in range(90):
        cv.rect(0, y, w, y + 1, min(5, y // 15))
    cv.ellipse(150, 58, 20, 20, 6)
    cv.polygon([(0, 90), (0, 60), (30, 40), (55, 62), (85, 30), (120, 70), (140, 58),
                (170, 90)], 7)
    cv.polygon([(120, 90), (175, 50), (205, 72), (225, 55), (240, 66), (240, 90)], 8)
    for y in range(90, h):
        cv.rect(0, y, w, y + 1, 9 if (y // 6) % 2 else 10)
    for k in range(8):
        y = 94 + k * 6
        half = 22 - k * 2
        cv.rect(160 - half, y, 160 + half, y + 2, 11)
    cv.rect(0, 0, w, 1, 12)
    cv.rect(0, h - 1, w, h, 12)
    cv.rect(0, 0, 1, h, 12)
    cv.rect(w - 1, 0, w, h, 12)
    write_gif(path, w, h, cv.px, pal)


# ---------------------------------------------------------------- WAV

RATE = 22050


def write_wav(path, samples, bits):
    """samples: floats from -1 to 1; bits: 8 (unsigned) or 16 (signed)."""
    if bits == 8:
        data = bytes(max(0, min(255, int(round(128 + 127 * s)))) for s in samples)
    else:
        data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(32767 * s)))))
                        for s in samples)
    block = bits // 8
    head = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    head += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * block, block, bits)
    head += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(head + data)


def tone(freq_from, freq_to, seconds, volume=0.6, shape="sine", decay=4.0):
    out, phase = [], 0.0
    n = int(RATE * seconds)
    for i in range(n):
        t = i / n
        f = freq_from + (freq_to - freq_from) * t
        phase += 2 * math.pi * f / RATE
        if shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
        elif shape == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:
            v = math.sin(phase) + 0.3 * math.sin(2 * phase)
        attack = min(1.0, i / (RATE * 0.004))
        out.append(volume * v * attack * math.exp(-decay * t))
    return out


def notes(freqs, each, volume=0.5, shape="triangle"):
    out = []
    for f in freqs:
        out += tone(f, f, each, volume, shape, decay=3.0)
    return out


def sounds(folder):
    write_wav(os.path.join(folder, "paddle.wav"), tone(440, 660, 0.07, 0.5, "square", 5), 8)
    write_wav(os.path.join(folder, "wall.wav"), tone(300, 280, 0.04, 0.4, "square", 6), 8)
    write_wav(os.path.join(folder, "brick.wav"), tone(880, 990, 0.09, 0.6, "sine", 5), 16)
    write_wav(os.path.join(folder, "lose.wav"), tone(600, 140, 0.6, 0.6, "triangle", 2), 16)
    write_wav(os.path.join(folder, "level.wav"), notes([523, 659, 784, 1047], 0.1), 16)
    write_wav(os.path.join(folder, "start.wav"), notes([392, 523], 0.09, 0.4, "square"), 8)
    write_wav(os.path.join(folder, "right.wav"), notes([660, 990], 0.08), 16)
    write_wav(os.path.join(folder, "wrong.wav"), tone(160, 120, 0.25, 0.5, "square", 3), 8)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    demos = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "demos")
    pictures, snd = os.path.join(demos, "pictures"), os.path.join(demos, "sounds")
    os.makedirs(pictures, exist_ok=True)
    os.makedirs(snd, exist_ok=True)
    ship(os.path.join(pictures, "ship.gif"))
    planet(os.path.join(pictures, "planet.gif"))
    tile(os.path.join(pictures, "tile.gif"))
    postcard(os.path.join(pictures, "postcard.gif"))
    sounds(snd)


if __name__ == "__main__":
    main()
