#!/usr/bin/env python3
"""Draws Orvane's images at build time, into the build tree, at every scale a face needs.

The pictures are small enough to keep as character grids and a few drawing rules here, so they
stay reviewable in a diff and need no image editor; nothing generated is committed. Pixel grids
are enlarged by whole factors (each pixel becomes a square), which keeps them crisp at 200 %; the
application icon is drawn anew at each size and also written as an SVG made of the 64-pixel
grid's squares, crisp at any scale. Pure python3: PNG is zlib with a few chunks around it.

    make-images.py OUTDIR [--formats png,svg,bmp,ico]   writes the files
    make-images.py --list [--formats png,svg,bmp,ico]   prints their names, one a line (for CMake)

Each format has a writer taking (path, picture) or (path, [pictures]) and a plan in PLANS; the
pictures, scales and sizes come from the same definitions below. BMP and ICO are the Windows
window's resources (24-bit bitmaps on white, an icon at three depths with its mask).
"""
import argparse
import os
import struct
import sys
import zlib

# Tree images: 16x16, white ground, black marks in the corners (index order of the tree).
TREE = {
    "tree_arrow": ("arrow pointing right", {"#": "#000000", "g": "#1f9a2f", "G": "#0b5e17"}, [
        "#..............#",
        "................",
        "........#.......",
        "........##......",
        "........#g#.....",
        "........#gg#....",
        "..#######ggg#...",
        "..#ggggggGggg#..",
        "..#ggggggGggg#..",
        "..#######ggg#...",
        "........#gg#....",
        "........#g#.....",
        "........##......",
        "........#.......",
        "................",
        "#..............#",
    ]),
    "tree_bullet": ("bullet", {"#": "#000000", "b": "#c08a2a", "B": "#7a5310", "s": "#9ea3a8"}, [
        "#..............#",
        "................",
        "................",
        "................",
        "................",
        "....#######.....",
        "...#bbbbbbB##...",
        "..#sbbbbbbBbb#..",
        "..#sbbbbbbBbb#..",
        "...#bbbbbbB##...",
        "....#######.....",
        "................",
        "................",
        "................",
        "................",
        "#..............#",
    ]),
    "tree_triangle": ("blue triangle", {"#": "#000000", "u": "#2a62d8", "U": "#163c8c"}, [
        "#..............#",
        "................",
        ".......##.......",
        ".......##.......",
        "......#uu#......",
        "......#uu#......",
        ".....#uuuU#.....",
        ".....#uuuU#.....",
        "....#uuuuuU#....",
        "....#uuuuuU#....",
        "...#uuuuuuuU#...",
        "...#uuuuuuuU#...",
        "..#UUUUUUUUUU#..",
        "..############..",
        "................",
        "#..............#",
    ]),
    "tree_pistol": ("pistol", {"#": "#000000", "m": "#5d6670", "d": "#30363c", "w": "#8a5a2b"}, [
        "#..............#",
        "................",
        "................",
        "..############..",
        "..#mmmmmmmmmm#..",
        "..#mmmmmmmmmm#..",
        "..###dmmm#####..",
        "....#dm#d#......",
        "....#ww#.#......",
        "....#ww###......",
        "...#www#........",
        "...#www#........",
        "...#ww#.........",
        "...####.........",
        "................",
        "#..............#",
    ]),
    "tree_vehicle": ("vehicle", {"#": "#000000", "r": "#c8332b", "R": "#7e1d18", "c": "#9fd4f0", "t": "#3a3a3a"}, [
        "#..............#",
        "................",
        "................",
        "................",
        ".....######.....",
        "....#cc#ccc#....",
        "...#ccc#cccc#...",
        ".#############..",
        ".#rrrrrrrrrrrr#.",
        ".#rrrrrrrrrrrr#.",
        ".#RR###RRR###R#.",
        "..##ttt###ttt##.",
        "....#t#...#t#...",
        ".....#.....#....",
        "................",
        "#..............#",
    ]),
    "tree_question": ("question mark", {"#": "#000000", "p": "#7b2fb0"}, [
        "#..............#",
        "................",
        ".....######.....",
        "....#pppppp#....",
        "...#pp####pp#...",
        "...#p#....#p#...",
        "....#.....#p#...",
        ".........#pp#...",
        "........#pp#....",
        ".......#pp#.....",
        ".......#pp#.....",
        "........##......",
        ".......#pp#.....",
        ".......#pp#.....",
        "........##......",
        "#..............#",
    ]),
}




def parse_colour(text):
    """'#rrggbb' -> (r, g, b, 255); 'None' -> transparent."""
    if text == "None":
        return (0, 0, 0, 0)
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), 255)


class Picture:
    """An RGBA picture: rows of (r, g, b, a) tuples, `width` by `height`."""

    def __init__(self, width, height, rows):
        assert len(rows) == height and all(len(r) == width for r in rows)
        self.width, self.height, self.rows = width, height, rows

    def enlarged(self, factor):
        """Each pixel as a factor-by-factor square: sharp edges at any whole scale."""
        rows = []
        for row in self.rows:
            wide = [px for px in row for _ in range(factor)]
            rows.extend(list(wide) for _ in range(factor))
        return Picture(self.width * factor, self.height * factor, rows)


def grid_picture(grid, colours):
    """A character grid and its palette (char -> '#rrggbb' or 'None') as a Picture."""
    pal = {c: parse_colour(v) for c, v in colours.items()}
    rows = [[pal[c] for c in line] for line in grid]
    return Picture(len(grid[0]), len(grid), rows)


def tree_picture(name):
    _, colours, grid = TREE[name]
    return grid_picture(grid, {".": "#FFFFFF", **colours})


def app_icon(size):
    """A folded map sheet in three panels with a red place marker; transparent around it."""
    pal = {".": "None", "k": "#1b1b1b", "a": "#e9dfb8", "b": "#d6c990", "c": "#c2b16a",
           "g": "#5c9e45", "r": "#d23a2a", "w": "#ffffff"}
    rows = []
    m = max(1, size // 16)  # margin and outline width
    for y in range(size):
        row = []
        for x in range(size):
            inside = m <= x < size - m and 2 * m <= y < size - 2 * m
            edge = inside and (x < 2 * m or x >= size - 2 * m or y < 3 * m or y >= size - 3 * m)
            if not inside:
                ch = "."
            elif edge:
                ch = "k"
            else:
                panel = (x - m) * 3 // (size - 2 * m)
                ch = "abc"[panel]
                # a green shore line across the sheet
                if abs((y - size * 0.62) - 0.25 * (x - size / 2)) < max(1.0, size / 20):
                    ch = "g"
            # place marker: circle head and point
            cx, cy, rad = size * 0.58, size * 0.36, size * 0.16
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            if dx * dx + dy * dy <= rad * rad:
                ch = "w" if dx * dx + dy * dy <= (rad * 0.4) ** 2 else "r"
            elif cy <= y + 0.5 <= cy + rad * 2.2 and abs(dx) <= rad * (1 - (y + 0.5 - cy) / (rad * 2.2)):
                ch = "r"
            row.append(ch)
        rows.append("".join(row))
    return grid_picture(rows, pal)


# 5x7 capitals for the banner's lettering.
FONT = {
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    " ": ["00000"] * 7,
}




def banner():
    width, height = 400, 40
    shades = "0123456789abcdef"
    pal = {c: "#%02x%02x%02x" % (20 + 6 * i, 40 + 8 * i, 70 + 9 * i) for i, c in enumerate(shades)}
    pal.update({"W": "#ffffff", "Y": "#f2c14e", "S": "#0c1a2c"})
    grid = [[shades[min(15, (x * 16) // width)] for x in range(width)] for y in range(height)]

    def text(s, x0, y0, scale, colour, shadow):
        x = x0
        for ch in s:
            glyph = FONT[ch]
            for gy, bits in enumerate(glyph):
                for gx, bit in enumerate(bits):
                    if bit != "1":
                        continue
                    for sy in range(scale):
                        for sx in range(scale):
                            px, py = x + gx * scale + sx, y0 + gy * scale + sy
                            if shadow and px + 1 < width and py + 1 < height:
                                grid[py + 1][px + 1] = "S"
                            grid[py][px] = colour
            x += 6 * scale

    text("ORVANE", 14, 6, 4, "W", True)
    text("MAP ITEM EDITOR", 196, 16, 2, "Y", False)
    # a thin gold rule under the lettering
    for x in range(14, 386):
        grid[36][x] = "Y"
    return grid_picture(["".join(r) for r in grid], pal)


# ---- Writers ---------------------------------------------------------------------------------

def png_bytes(picture):
    """8-bit RGBA, no interlace, filter 0 on every row."""
    raw = bytearray()
    for row in picture.rows:
        raw.append(0)
        for px in row:
            raw.extend(px)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def write_png(path, picture):
    write_file(path, png_bytes(picture))


def svg_text(picture):
    """Every run of equal opaque pixels in a row as one rect; edges stay crisp at any scale."""
    w, h = picture.width, picture.height
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           f'viewBox="0 0 {w} {h}" shape-rendering="crispEdges">']
    for y, row in enumerate(picture.rows):
        x = 0
        while x < w:
            px = row[x]
            end = x + 1
            while end < w and row[end] == px:
                end += 1
            if px[3] != 0:
                colour = "#%02x%02x%02x" % px[:3]
                out.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{colour}"/>')
            x = end
    out.append("</svg>")
    return ("\n".join(out) + "\n").encode("ascii")


def write_svg(path, picture):
    write_file(path, svg_text(picture))


def on_white(px):
    """A pixel over a white ground, as a format without transparency shows it."""
    r, g, b, a = px
    return tuple((c * a + 255 * (255 - a)) // 255 for c in (r, g, b))


def bmp_bytes(picture):
    """A Windows bitmap file: 24-bit, uncompressed, rows bottom-up, each padded to 4 bytes."""
    stride = (picture.width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(picture.rows):
        line = bytearray()
        for px in row:
            r, g, b = on_white(px)
            line.extend((b, g, r))
        line.extend(b"\0" * (stride - len(line)))
        pixels.extend(line)
    info = struct.pack("<IiiHHIIiiII", 40, picture.width, picture.height, 1, 24, 0, len(pixels),
                       2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + bytes(pixels)


def write_bmp(path, picture):
    write_file(path, bmp_bytes(picture))


def icon_mask(picture):
    """An icon image's 1-bit mask, rows bottom-up, 1 where transparent."""
    stride = ((picture.width + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(picture.rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if px[3] < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        mask.extend(line)
    return bytes(mask)


def icon_palette(picture, depth):
    """Up to 2**depth colours for an indexed icon image: black first (under the mask), then the
    picture's opaque colours, most used first; a picture with more colours than that gets the
    nearest of them."""
    counts = {}
    for row in picture.rows:
        for r, g, b, a in row:
            if a >= 128:
                counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
    colours = [(0, 0, 0)] + [c for c, _ in sorted(counts.items(), key=lambda kv: -kv[1])
                             if c != (0, 0, 0)]
    return colours[:2 ** depth]


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((p - c) ** 2 for p, c in zip(palette[i], colour)))


def icon_image(picture, depth):
    """One image of an icon file at `depth` bits a pixel (4 and 8: with a palette; 24: direct),
    height doubled in its header as the format counts colour and mask rows together, then the
    colour rows and the mask, each row padded to four bytes. Transparent pixels are black."""
    w, h = picture.width, picture.height
    stride = ((w * depth + 31) // 32) * 4
    palette = icon_palette(picture, depth) if depth <= 8 else []
    lookup = {}
    colour = bytearray()
    for row in reversed(picture.rows):
        line = bytearray(stride)
        for x, (r, g, b, a) in enumerate(row):
            rgb = (r, g, b) if a >= 128 else (0, 0, 0)
            if depth == 24:
                line[3 * x:3 * x + 3] = bytes((b, g, r))
                continue
            index = lookup.setdefault(rgb, nearest(palette, rgb))
            bit = x * depth
            line[bit // 8] |= index << (8 - depth - bit % 8)
        colour.extend(line)
    mask = icon_mask(picture)
    entries = 2 ** depth if depth <= 8 else 0
    info = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, depth, 0, len(colour) + len(mask), 0, 0,
                       entries, 0)
    quads = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    quads += b"\0" * (4 * entries - len(quads))
    return info + quads + bytes(colour) + mask


def ico_bytes(images):
    """An icon file holding each (picture, depth) as one image, in the order given."""
    data = [icon_image(p, depth) for p, depth in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (picture, depth), image in zip(images, data):
        colours = 16 if depth == 4 else 0  # 0: 256 or more
        out.extend(struct.pack("<BBBBHHII", picture.width % 256, picture.height % 256, colours, 0,
                               1, depth, len(image), offset))
        offset += len(image)
    for image in data:
        out.extend(image)
    return bytes(out)


def write_ico(path, pictures):
    write_file(path, ico_bytes(pictures))


def write_file(path, data):
    # Written whole under a temporary name and renamed: a build cut short leaves no half image.
    temp = path + ".tmp"
    with open(temp, "wb") as f:
        f.write(data)
    os.replace(temp, path)


# ---- What is written, per format -------------------------------------------------------------

TREE_NAMES = ["tree_arrow", "tree_bullet", "tree_triangle", "tree_pistol", "tree_vehicle",
              "tree_question"]
APP_ICON_SIZES = [16, 32, 48, 64, 128, 256]
SCALES = [1, 2]  # "name.png" and "name@2x.png", the names Qt pairs by itself


def scaled_name(name, scale, ext):
    return f"{name}.{ext}" if scale == 1 else f"{name}@{scale}x.{ext}"


def png_plan():
    """(file name, picture maker) for every PNG: tree images and banner at each scale, the
    application icon at each size."""
    plan = []
    for name in TREE_NAMES:
        for scale in SCALES:
            plan.append((scaled_name(name, scale, "png"),
                         lambda n=name, s=scale: tree_picture(n).enlarged(s)))
    for scale in SCALES:
        plan.append((scaled_name("banner", scale, "png"), lambda s=scale: banner().enlarged(s)))
    for size in APP_ICON_SIZES:
        plan.append((f"app_icon_{size}.png", lambda s=size: app_icon(s)))
    return [(name, make, write_png) for name, make in plan]


def svg_plan():
    return [("app_icon.svg", lambda: app_icon(64), write_svg)]


WINDOWS_ICON_SIZES = [16, 32, 48]
WINDOWS_ICON_DEPTHS = [4, 8, 24]


def bmp_plan():
    """The Windows resources' bitmaps: the tree images and the banner at each scale (the
    workbench shows the twice-as-large ones from 150 %)."""
    plan = []
    for scale in SCALES:
        plan += [(scaled_name(name, scale, "bmp"), lambda n=name, s=scale: tree_picture(n).enlarged(s))
                 for name in TREE_NAMES]
        plan.append((scaled_name("banner", scale, "bmp"), lambda s=scale: banner().enlarged(s)))
    return [(name, make, write_bmp) for name, make in plan]


def ico_plan():
    """The Windows icon: each size in 16 colours, 256 colours and 24-bit colour."""
    return [("app_icon.ico",
             lambda: [(app_icon(s), d) for s in WINDOWS_ICON_SIZES for d in WINDOWS_ICON_DEPTHS],
             write_ico)]


PLANS = {"png": png_plan, "svg": svg_plan, "bmp": bmp_plan, "ico": ico_plan}


def main(argv):
    parser = argparse.ArgumentParser(description="Writes Orvane's images.")
    parser.add_argument("outdir", nargs="?", help="directory to write into (made if missing)")
    parser.add_argument("--formats", default="png,svg",
                        help="comma-separated: " + ", ".join(sorted(PLANS)))
    parser.add_argument("--list", action="store_true", help="print the file names only")
    args = parser.parse_args(argv)
    formats = [f for f in args.formats.split(",") if f]
    unknown = [f for f in formats if f not in PLANS]
    if unknown:
        parser.error("unknown format: " + ", ".join(unknown))
    plan = [entry for f in formats for entry in PLANS[f]()]
    if args.list:
        print("\n".join(name for name, _, _ in plan))
        return 0
    if not args.outdir:
        parser.error("OUTDIR is needed unless --list is given")
    os.makedirs(args.outdir, exist_ok=True)
    for name, make, write in plan:
        write(os.path.join(args.outdir, name), make())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
