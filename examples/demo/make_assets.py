#!/usr/bin/env python3
"""Makes every picture and sound of the demo game from code.

    make_assets.py OUT_DIR

writes into OUT_DIR: the palettised PNG pictures and the list `demo.lst` that
`qgfx fpg` turns into demo.fpg, the sound effects as WAV files and the song
as song.wav (the build encodes it to OGG). Only the standard library is used;
the same run always writes the same bytes.
"""
import math
import os
import struct
import sys
import wave
import zlib

# ---------------------------------------------------------------- palette
# Every component is a multiple of 4, so the game's 6-bit palette keeps it.


def c6(r, g, b):
    return (int(r) // 4 * 4, int(g) // 4 * 4, int(b) // 4 * 4)


def ramp(a, b, n):
    return [c6(*(a[k] + (b[k] - a[k]) * i / max(n - 1, 1) for k in range(3))) for i in range(n)]


def hue(h):
    h = h % 1.0
    i = int(h * 6)
    f = h * 6 - i
    q, t = 1 - f, f
    r, g, b = [(1, t, 0), (q, 1, 0), (0, 1, t), (0, q, 1), (t, 0, 1), (1, 0, q)][i]
    return c6(r * 252, g * 252, b * 252)


# Colour 1 is white: a font's ink is colour 1, drawn as the game palette has it.
PALETTE = [(0, 0, 0), (252, 252, 252)]
PALETTE += ramp((16, 16, 20), (240, 240, 244), 14)           # 2..15 greys
PALETTE += ramp((4, 8, 40), (120, 180, 252), 16)             # 16..31 night to day blue
PALETTE += ramp((8, 40, 8), (150, 252, 120), 16)             # 32..47 greens
PALETTE += ramp((60, 4, 4), (252, 100, 80), 16)              # 48..63 reds
PALETTE += ramp((200, 80, 0), (252, 248, 150), 16)           # 64..79 orange to yellow
PALETTE += ramp((40, 8, 60), (232, 140, 252), 16)            # 80..95 purples
PALETTE += [hue(i / 32) for i in range(32)]                  # 96..127 the rolling rainbow
PALETTE += ramp((48, 24, 8), (200, 140, 80), 16)             # 128..143 bricks
PALETTE += ramp((0, 40, 48), (140, 252, 252), 16)            # 144..159 cyans
PALETTE += ramp((20, 36, 20), (120, 180, 100), 16)           # 160..175 meadow
PALETTE += ramp((60, 20, 40), (252, 160, 200), 16)           # 176..191 pinks
PALETTE += ramp((80, 64, 32), (240, 224, 160), 16)           # 192..207 sand
PALETTE += ramp((16, 24, 48), (140, 160, 220), 16)           # 208..223 steel
PALETTE += ramp((30, 60, 0), (200, 252, 60), 16)             # 224..239 lime
PALETTE += ramp((10, 10, 30), (200, 200, 240), 15)           # 240..254 blue greys
PALETTE += [(252, 252, 252)]                                 # 255 white
assert len(PALETTE) == 256

GREY, BLUE, GREEN, RED, GOLD, PURPLE, RAINBOW = 2, 16, 32, 48, 64, 80, 96
BRICK, CYAN, MEADOW, PINK, SAND, STEEL, LIME, WHITE = 128, 144, 160, 176, 192, 208, 224, 255

# ---------------------------------------------------------------- PNG


def write_png(path, width, height, pixels):
    """An 8-bit palettised PNG of the demo palette; pixels is a bytearray."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * width:(y + 1) * width]
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", bytes(v for rgb in PALETTE for v in rgb))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


class Picture:
    def __init__(self, width, height, fill=0):
        self.w, self.h = width, height
        self.px = bytearray([fill]) * (width * height)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y * self.w + x] = c

    def get(self, x, y):
        return self.px[y * self.w + x]

    def disc(self, cx, cy, r, colour_at):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d <= r:
                    self.set(x, y, colour_at(x, y, d / r))

    def save(self, path):
        write_png(path, self.w, self.h, self.px)


class Noise:
    """A small linear congruential generator: the same numbers on every run."""
    def __init__(self, seed):
        self.s = seed

    def next(self, n):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return (self.s >> 8) % n


# ---------------------------------------------------------------- sprites


def ship():
    """The player's ship, nose toward growing x (angle 0)."""
    p = Picture(16, 16)
    for y in range(16):
        half = 7.5 - abs(y - 7.5)
        for x in range(16):
            if x <= 2 * half + 1 and x >= 2:
                shade = CYAN + 4 + min(11, int((x - 2) * 0.8) + (3 if y < 8 else 0))
                p.set(x, y, shade)
    for y in (6, 7, 8, 9):
        p.set(9, y, WHITE)
        p.set(10, y, WHITE)
    for y in range(5, 11):
        p.set(1, y, GOLD + 6 + (y % 3) * 3)
        p.set(0, y, RED + 12)
    return p


def enemy():
    """A spiky red creature with one eye looking to one side (so a mirror shows)."""
    p = Picture(16, 16)
    p.disc(7.5, 8, 6.2, lambda x, y, d: RED + 14 - int(d * 9))
    for k in range(8):
        a = k * math.pi / 4
        for r in (6.5, 7.5):
            p.set(int(7.5 + math.cos(a) * r), int(8 + math.sin(a) * r), RED + 4)
    p.disc(10, 6.5, 2.2, lambda x, y, d: WHITE)
    p.set(11, 6, GREY)
    p.set(11, 7, GREY)
    for x in range(5, 11):
        p.set(x, 11, GREY + 1)
    return p


def coin():
    p = Picture(10, 10)
    p.disc(4.5, 4.5, 4.6, lambda x, y, d: GOLD + 15 - int(d * 10))
    for y in range(2, 8):
        p.set(4, y, GOLD + 2)
    p.set(3, 2, WHITE)
    return p


def spark():
    p = Picture(9, 9)
    for i in range(9):
        p.set(i, 4, RAINBOW + (i * 3) % 32)
        p.set(4, i, RAINBOW + (i * 3 + 12) % 32)
    for i in range(2, 7):
        p.set(i, i, RAINBOW + (i * 5) % 32)
        p.set(8 - i, i, RAINBOW + (i * 5 + 16) % 32)
    p.set(4, 4, WHITE)
    return p


def pointer():
    p = Picture(11, 11)
    for i in range(11):
        if abs(i - 5) > 1:
            p.set(i, 5, WHITE)
            p.set(5, i, WHITE)
    p.set(5, 5, RED + 15)
    return p


def tree():
    """A fir tree that stands on its bottom row on the mode-7 floor."""
    p = Picture(14, 28)
    for y in range(22):
        half = 1 + y * 6 // 21
        for x in range(7 - half, 7 + half):
            p.set(x, y, GREEN + 3 + (x + y) % 5 + (6 if x < 7 else 0))
    for y in range(22, 28):
        for x in (6, 7):
            p.set(x, y, BRICK + 5 + x - 6)
    return p


def crystal():
    p = Picture(12, 24)
    for y in range(24):
        half = int(6 - abs(y - 12) / 2)
        for x in range(6 - half, 6 + half):
            p.set(x, y, PURPLE + 6 + (x * 2 + y) % 9)
    return p


def puff():
    p = Picture(8, 8)
    p.disc(3.5, 3.5, 3.8, lambda x, y, d: CYAN + 15 - int(d * 8))
    return p


# ---------------------------------------------------------------- the maze
TILE = 16
MAZE_W, MAZE_H = 40, 30


def maze_cells():
    """1 = wall. Border, four walls across with one door each, and blocks."""
    cells = [[0] * MAZE_W for _ in range(MAZE_H)]
    for x in range(MAZE_W):
        cells[0][x] = cells[MAZE_H - 1][x] = 1
    for y in range(MAZE_H):
        cells[y][0] = cells[y][MAZE_W - 1] = 1
    doors = {8: (3, 4), 16: (24, 25), 24: (5, 6), 32: (22, 23)}
    for wx, gap in doors.items():
        for y in range(1, MAZE_H - 1):
            if y not in gap and not (12 <= y <= 17 and wx in (16, 32)):
                cells[y][wx] = 1
    for bx, by in ((4, 10), (4, 20), (12, 14), (20, 8), (20, 20), (28, 12), (36, 8), (36, 22)):
        for y in range(by, by + 2):
            for x in range(bx - 1, bx + 1):
                cells[y][x] = 1
    return cells


def maze_pictures(cells):
    fg = Picture(MAZE_W * TILE, MAZE_H * TILE)
    grid = Picture(MAZE_W, MAZE_H)
    for cy in range(MAZE_H):
        for cx in range(MAZE_W):
            if not cells[cy][cx]:
                continue
            grid.set(cx, cy, 1)
            for y in range(TILE):
                for x in range(TILE):
                    row = y // 4
                    mortar = y % 4 == 3 or (x + (row % 2) * 8) % 16 == 15
                    edge = x == 0 or y == 0 or x == TILE - 1 or y == TILE - 1
                    c = BRICK + 2 if mortar else BRICK + 7 + (cx * 3 + cy + row) % 6
                    if edge and not mortar:
                        c = BRICK + 13
                    fg.set(cx * TILE + x, cy * TILE + y, c)
    return fg, grid


def sky():
    """The far layer: a night sky with a nebula and stars, tiled (256 x 256)."""
    p = Picture(256, 256)
    rnd = Noise(7)
    for y in range(256):
        for x in range(256):
            n = math.sin(x * math.pi / 64) * math.cos(y * math.pi / 64) + 0.5 * math.sin((x + 2 * y) * math.pi / 128)
            p.set(x, y, BLUE + max(0, min(7, int(2 + n * 3))))
            if n > 1.0:
                p.set(x, y, PURPLE + min(9, int((n - 1.0) * 14) + 2))
    for _ in range(260):
        p.set(rnd.next(256), rnd.next(256), GREY + 8 + rnd.next(6))
    return p


def floor():
    """The mode-7 floor: meadow squares, a sand ring road and a lake."""
    p = Picture(512, 512)
    for y in range(512):
        for x in range(512):
            d = math.hypot(x - 256, y - 256)
            if 150 <= d <= 178:
                c = SAND + 8 + ((x // 8 + y // 8) % 2) * 3
                if abs(d - 164) < 1.2:
                    c = WHITE
            elif d < 60:
                c = CYAN + 4 + int(d / 12)
            else:
                c = MEADOW + 5 + ((x // 32 + y // 32) % 2) * 4 + (x * 7 + y * 3) % 3
            p.set(x, y, c)
    return p


def water():
    """The tiled ground beyond the floor: a 32 x 32 water tile."""
    p = Picture(32, 32)
    for y in range(32):
        for x in range(32):
            w = math.sin((x + y) * math.pi / 8) + math.sin((x - y) * math.pi / 16)
            p.set(x, y, BLUE + 6 + int(w * 2.5 + 5) // 2)
    return p


def backdrop():
    """The title screen's background: a sky fading down into stripes of the
    rainbow colours that the game rolls."""
    p = Picture(320, 200)
    for y in range(200):
        for x in range(320):
            if y < 120:
                c = BLUE + y * 12 // 120
            else:
                c = RAINBOW + (x // 10 + (y - 120) // 8) % 32
                if (y - 120) % 8 == 0:
                    c = GREY + 2
            p.set(x, y, c)
    return p


# ---------------------------------------------------------------- sounds
RATE = 22050


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(s)))) for s in samples))


def tone(freq, seconds, volume, shape="square", decay=0.0):
    out = []
    n = int(RATE * seconds)
    for i in range(n):
        t = i / RATE
        ph = (t * freq) % 1.0
        if shape == "square":
            v = 1.0 if ph < 0.5 else -1.0
        elif shape == "triangle":
            v = 4 * abs(ph - 0.5) - 1
        else:
            v = 2 * ph - 1
        env = math.exp(-decay * t) if decay else 1.0
        fade = min(1.0, (n - i) / 200.0)
        out.append(v * volume * env * fade)
    return out


def effects(out):
    write_wav(os.path.join(out, "coin.wav"), tone(988, 0.06, 9000) + tone(1319, 0.12, 9000, decay=18))
    rnd = Noise(11)
    hit = []
    for i in range(int(RATE * 0.3)):
        hit.append((rnd.next(2000) - 1000) * 14 * math.exp(-i / RATE * 12))
    write_wav(os.path.join(out, "hit.wav"), hit)
    zap = []
    phase = 0.0
    for i in range(int(RATE * 0.35)):
        freq = 1400 * math.exp(-i / RATE * 6)
        phase += freq / RATE
        zap.append((1 if phase % 1 < 0.5 else -1) * 7000 * (1 - i / (RATE * 0.35)))
    write_wav(os.path.join(out, "zap.wav"), zap)
    # A loop of whole periods (110 Hz: 4410 samples are 22 periods), so the
    # engine hum repeats without a click.
    hum = []
    for i in range(4410):
        t = i / RATE
        hum.append(5000 * (2 * ((t * 110) % 1.0) - 1) + 2500 * math.sin(2 * math.pi * 220 * t))
    write_wav(os.path.join(out, "hum.wav"), hum)


def song(out):
    """Sixteen bars at 128 beats a minute: a bass line, chords as arpeggios
    and a little tune, all in square and triangle waves."""
    beat = 60 / 128
    notes = {"A2": 110.0, "F2": 87.31, "C3": 130.81, "G2": 98.0, "D3": 146.83, "E3": 164.81}
    def freq(semitones_from_a4):
        return 440.0 * 2 ** (semitones_from_a4 / 12)
    chords = [("A2", (0, 3, 7)), ("F2", (-4, 0, 3)), ("C3", (-9, -5, -2)), ("G2", (-2, 2, 5))]
    tune = [12, None, 10, 7, 8, None, 7, 3, 5, None, 3, 0, 2, 3, 5, 7]
    total = int(RATE * beat * 4 * 16)
    mix = [0.0] * total
    def add(start, samples):
        for i, s in enumerate(samples):
            if start + i < total:
                mix[start + i] += s
    for bar in range(16):
        root, arp = chords[bar % 4]
        bar_start = int(bar * 4 * beat * RATE)
        for b in range(4):
            add(bar_start + int(b * beat * RATE), tone(notes[root], beat * 0.9, 5000, "triangle", decay=1.5))
        for k in range(16):
            step = arp[k % 3] + (12 if k % 6 >= 3 else 0)
            add(bar_start + int(k * beat / 4 * RATE), tone(freq(step), beat / 4 * 0.8, 1800, "square", decay=9))
        if bar >= 4:
            for k, n in enumerate(tune[(bar % 4) * 4:(bar % 4) * 4 + 4]):
                if n is not None:
                    add(bar_start + int(k * beat * RATE), tone(freq(n), beat * 0.85, 2600, "square", decay=2.5))
    write_wav(os.path.join(out, "song.wav"), mix)


# ---------------------------------------------------------------- main
GRAPHICS = [
    # code, file, name, centre point (or None), picture
    (1, "ship.png", "player ship", None, ship),
    (2, "enemy.png", "chaser", None, enemy),
    (3, "coin.png", "coin", None, coin),
    (4, "spark.png", "spark", None, spark),
    (5, "pointer.png", "mouse pointer", None, pointer),
    (6, "tree.png", "fir tree", (7, 27), tree),
    (7, "crystal.png", "crystal", (6, 23), crystal),
    (8, "puff.png", "exhaust puff", None, puff),
    (11, "sky.png", "far sky", None, sky),
    (13, "floor.png", "mode-7 floor", None, floor),
    (14, "water.png", "water tile", None, water),
    (15, "backdrop.png", "title backdrop", None, backdrop),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["# made by make_assets.py"]
    for code, name, text, point, make in GRAPHICS:
        make().save(os.path.join(out, name))
        lines.append("%d %s \"%s\"%s" % (code, name, text, " %d,%d" % point if point else ""))
    fg, grid = maze_pictures(maze_cells())
    fg.save(os.path.join(out, "maze.png"))
    grid.save(os.path.join(out, "grid.png"))
    lines.append("10 maze.png \"maze walls\" 0,0")
    lines.append("12 grid.png \"maze grid for path finding\"")
    with open(os.path.join(out, "demo.lst"), "w") as f:
        f.write("\n".join(lines) + "\n")
    effects(out)
    song(out)


if __name__ == "__main__":
    main()
