#!/usr/bin/env python3
"""Draws Orvane's window images as XPM text files, which Qt reads natively.

The pictures are small enough to keep as character grids here, so they stay reviewable in a diff
and need no image editor. Run it from anywhere; it rewrites the .xpm files beside itself.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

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


def write_xpm(name, width, height, colours, rows):
    """colours: char -> '#rrggbb' or 'None'; rows: strings of width chars."""
    assert len(rows) == height and all(len(r) == width for r in rows), name
    used = sorted({c for r in rows for c in r})
    lines = ["/* XPM */", f"static const char *{name}[] = {{",
             f'"{width} {height} {len(used)} 1",']
    for c in used:
        lines.append(f'"{c} c {colours[c]}",')
    for i, r in enumerate(rows):
        lines.append(f'"{r}"' + ("," if i + 1 < len(rows) else ""))
    lines.append("};")
    with open(os.path.join(HERE, name + ".xpm"), "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def tree_images():
    for name, (_, colours, rows) in TREE.items():
        write_xpm(name, 16, 16, {".": "#FFFFFF", **colours}, rows)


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
    write_xpm(f"app_icon_{size}", size, size, pal, rows)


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
    write_xpm("banner", width, height, pal, ["".join(r) for r in grid])


if __name__ == "__main__":
    tree_images()
    for s in (16, 32, 48):
        app_icon(s)
    banner()
