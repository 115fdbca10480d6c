#!/usr/bin/env python3
"""Draws the installer's artwork and writes the files that the build embeds.

    draw_art.py [REVIEW_FOLDER]

background.jpg   the window's background picture (2480 x 1854, baseline JPEG)
velmora.ico      the program icon, 128 x 128, 32 bpp; the build makes its resources from it

Everything is drawn from shapes and text with ImageMagick 6 (/usr/bin/convert), so a rerun gives
the same pixels; cjpeg encodes the picture and tools/jpeg_markers.py lays out its segments,
tools/make_icon.py writes the icon files. Run it by hand after changing the artwork and commit
the outputs; the build only embeds them. REVIEW_FOLDER gets the lossless drawings.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")
CONVERT = "/usr/bin/convert"  # ImageMagick 6 itself, not a wrapper found on PATH
LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf"
CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

PRODUCT_FILE = os.path.join(HERE, "product.json")  # the maker's name and year, shared with the version block
with open(PRODUCT_FILE, encoding="utf-8") as _f:
    PRODUCT = json.load(_f)

WIDTH, HEIGHT = 2480, 1854
JPEG_QUALITY = 92

FIELD_INNER = "#34476a"   # slate blue, lighter towards the middle
FIELD_OUTER = "#1d273b"
FIELD_SHADOW = "#111827"
CORAL = "#f26a55"
CORAL_SHADOW = "#b8412f"
WHITE = "#ffffff"
GREY = "#8d98ab"
SUBTITLE = "#dde3ec"

RING = 0.84               # the thin ring inside the disc, as a share of its radius

ICON_SIZE = 128
ICON_SUPERSAMPLE = 8
ICON_CORNER = 32          # corner radius of the icon's square, in icon pixels
ICON_FIELD = "#26344f"

TAGLINE = "安装程序"      # under the product's name: "installer program"

ROUND = "stroke-linejoin round stroke-linecap round"  # MVG: round joins and caps


def run(*args):
    subprocess.run(args, check=True)


# What the drawing needs, and the Debian package that brings each; a missing font would make
# ImageMagick fall back to another one silently.
NEEDED = [
    (CONVERT, "imagemagick-6.q16"),
    ("/usr/bin/cjpeg", "libjpeg-turbo-progs"),
    (LATIN_FONT, "fonts-dejavu-extra"),
    (CJK_FONT, "fonts-wqy-microhei"),
]


def install_missing():
    missing = [package for path, package in NEEDED if not os.path.exists(path)]
    if missing:
        run("apt-get", "install", "-y", *missing)


def fmt(v):
    return f"{v:.2f}"


def pt(p):
    return f"{fmt(p[0])},{fmt(p[1])}"


def monogram(cx, cy, r, weight):
    """The V: one polyline drawn with round caps and joins, and its stroke width."""
    pts = [(-0.44, -0.34), (-0.02, 0.40), (0.44, -0.34)]
    return [(cx + x * r, cy + y * r) for x, y in pts], weight * r


def sweep_polygons(points, reach):
    """Polygons whose fill plus round-joined stroke cover a polyline swept along (1, 1) by reach."""
    d = reach / math.sqrt(2)
    polys = []
    for a, b in zip(points, points[1:]):
        a2 = (a[0] + d, a[1] + d)
        b2 = (b[0] + d, b[1] + d)
        polys.append(" ".join(pt(p) for p in (a, b, b2, a2)))
    return polys


def disc_sweep(cx, cy, r, reach):
    """The disc swept along (1, 1) by reach: the band between its two tangents."""
    n = (r / math.sqrt(2), -r / math.sqrt(2))
    d = reach / math.sqrt(2)
    p = [(cx + n[0], cy + n[1]), (cx + n[0] + d, cy + n[1] + d),
         (cx - n[0] + d, cy - n[1] + d), (cx - n[0], cy - n[1])]
    return " ".join(pt(q) for q in p)


def emblem_layers(w, h, cx, cy, r, weight, tmp, tag, field_shadow_reach):
    """Draws the emblem onto a transparent layer of w x h; returns its file."""
    out = os.path.join(tmp, f"{tag}-emblem.png")
    line, stroke = monogram(cx, cy, r, weight)
    disc = f"circle {fmt(cx)},{fmt(cy)} {fmt(cx + r)},{fmt(cy)}"
    # Long shadow of the disc on the field, fading out along the diagonal.
    fade_end = (cx + field_shadow_reach / math.sqrt(2), cy + field_shadow_reach / math.sqrt(2))
    field_shadow = [
        "(", "-size", f"{w}x{h}", "xc:black", "-fill", "white",
        "-draw", f"polygon {disc_sweep(cx, cy, r, 3 * max(w, h))}", "-draw", disc, ")",
        "(", "-size", f"{w}x{h}", "xc:black", "-sparse-color", "barycentric",
        f"{pt((cx, cy))} gray(55%) {pt(fade_end)} black", ")",
        "-compose", "multiply", "-composite",
        "(", "-size", f"{w}x{h}", f"xc:{FIELD_SHADOW}", ")", "+swap",
        "-alpha", "off", "-compose", "copyopacity", "-composite",
    ]
    # Long shadow of the V on the disc, clipped to the disc.
    v_shadow_draw = ["-fill", "white", "-stroke", "white", "-strokewidth", fmt(stroke)]
    for poly in sweep_polygons(line, 2.5 * r):
        v_shadow_draw += ["-draw", f"{ROUND} polygon {poly}"]
    v_fade_end = (cx + r * 0.9, cy + r * 0.9)
    v_shadow = [
        "(", "-size", f"{w}x{h}", "xc:black", *v_shadow_draw, ")",
        "(", "-size", f"{w}x{h}", "xc:black", "-fill", "white", "-draw", disc, ")",
        "-compose", "multiply", "-composite",
        "(", "-size", f"{w}x{h}", "xc:black", "-sparse-color", "barycentric",
        f"{pt((cx - r * 0.3, cy - r * 0.3))} gray(55%) {pt(v_fade_end)} gray(0%)", ")",
        "-compose", "multiply", "-composite",
        "(", "-size", f"{w}x{h}", f"xc:{CORAL_SHADOW}", ")", "+swap",
        "-alpha", "off", "-compose", "copyopacity", "-composite",
    ]
    v_line = " ".join(pt(p) for p in line)
    run(CONVERT, "-size", f"{w}x{h}", "xc:none",
        "(", *field_shadow, ")", "-compose", "over", "-composite",
        "-fill", CORAL, "-stroke", "none", "-draw", disc,
        "(", *v_shadow, ")", "-compose", "over", "-composite",
        "-fill", "none", "-stroke", WHITE, "-strokewidth", fmt(stroke),
        "-draw", f"{ROUND} polyline {v_line}",
        "-strokewidth", fmt(stroke * 0.3),
        "-draw", f"circle {fmt(cx)},{fmt(cy)} {fmt(cx + r * RING)},{fmt(cy)}",
        out)
    return out


def draw_background(tmp):
    cx, cy, r = WIDTH / 2, HEIGHT / 2, 440
    emblem = emblem_layers(WIDTH, HEIGHT, cx, cy, r, 0.075, tmp, "bg", 1500)
    png = os.path.join(tmp, "background.png")
    run(CONVERT, "-size", f"{WIDTH}x{HEIGHT}", f"radial-gradient:{FIELD_INNER}-{FIELD_OUTER}",
        emblem, "-compose", "over", "-composite",
        "-fill", WHITE, "-stroke", "none",
        "-font", LATIN_FONT, "-pointsize", "200", "-kerning", "6", "-annotate", "+180+340", PRODUCT["product"],
        "-fill", SUBTITLE, "-font", CJK_FONT, "-pointsize", "86", "-kerning", "30", "-annotate", "+190+490", TAGLINE,
        "-fill", GREY, "-font", LATIN_FONT, "-pointsize", "46", "-kerning", "3",
        "-annotate", f"+190+{HEIGHT - 150}", f"{PRODUCT['company']}  \u00b7  {PRODUCT['year']}",
        "-depth", "8", "-type", "TrueColor", png)
    return png


def draw_icon(tmp):
    """The emblem on a slate square with round corners, drawn large and averaged down."""
    size = ICON_SIZE * ICON_SUPERSAMPLE
    # A bolder V than the picture's: the system shows this one at 32 and 16 pixels too.
    c, r = size / 2, size * 0.35
    emblem = emblem_layers(size, size, c, c, r, 0.11, tmp, "icon", size * 0.75)
    corner = ICON_CORNER * ICON_SUPERSAMPLE
    png = os.path.join(tmp, "icon.png")
    run(CONVERT, "-size", f"{size}x{size}", f"xc:{ICON_FIELD}", "-alpha", "set",
        emblem, "-compose", "over", "-composite",
        "(", "-size", f"{size}x{size}", "xc:none", "-fill", "white",
        "-draw", f"roundrectangle 0,0 {size - 1},{size - 1} {corner},{corner}", ")",
        "-compose", "dstin", "-composite",
        "-filter", "box", "-resize", f"{ICON_SIZE}x{ICON_SIZE}", "-depth", "8", png)
    rgba = os.path.join(tmp, "icon.rgba")
    run(CONVERT, png, "-depth", "8", f"rgba:{rgba}")
    run(sys.executable, os.path.join(TOOLS, "make_icon.py"), "ico", rgba, os.path.join(HERE, "velmora.ico"))
    return png


def encode_background(png, tmp):
    ppm = os.path.join(tmp, "background.ppm")
    raw = os.path.join(tmp, "background-raw.jpg")
    run(CONVERT, png, "-depth", "8", ppm)
    # Standard tables, 4:2:0, no optimised Huffman codes: cjpeg's baseline defaults.
    run("/usr/bin/cjpeg", "-quality", str(JPEG_QUALITY), "-sample", "2x2,1x1,1x1", "-baseline",
        "-dct", "int", "-outfile", raw, ppm)
    run(sys.executable, os.path.join(TOOLS, "jpeg_markers.py"), raw,
        os.path.join(HERE, "background.jpg"), PRODUCT_FILE)


def main():
    install_missing()
    with tempfile.TemporaryDirectory() as tmp:
        png = draw_background(tmp)
        encode_background(png, tmp)
        icon = draw_icon(tmp)
        if len(sys.argv) > 1:  # a folder for the lossless drawings, for review
            shutil.copy(png, os.path.join(sys.argv[1], "background.png"))
            shutil.copy(icon, os.path.join(sys.argv[1], "icon.png"))


if __name__ == "__main__":
    main()
