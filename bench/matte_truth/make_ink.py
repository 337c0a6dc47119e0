#!/usr/bin/python3
"""Rebuilds the scan half of the truth set (ink_*.png): ink layers whose alpha is the ink's
coverage, the way a pen, a printer or a seal leaves it on paper. Everything is drawn at four times
the size and area-averaged down, so edges carry true fractional coverage. The scorer lays these
over paper it generates itself.

Usage: bench/matte_truth/make_ink.py   (Debian's /usr/bin/python3: its PIL and numpy)
"""

import math
import os

from truth_tools import (HOLDOUT, SUPERSAMPLE, TUNE, coverage_canvas, coverage_layer, ensure_debian_packages,
                         save_rgba_png)

ensure_debian_packages(["python3-pil", "python3-numpy", "fonts-noto-cjk", "fonts-dejavu-core"])

import numpy as np  # noqa: E402  (installed just above)
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

CJK_SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_SERIF_BOLD = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"
LATIN_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
LATIN_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
CJK_SC_INDEX = 2  # Simplified Chinese face of the collection

BLACK_INK = (24, 22, 28)
BLUE_INK = (22, 42, 140)
SEAL_RED = (200, 32, 36)


def draw_lines(canvas, lines, font, line_gap):
    draw = ImageDraw.Draw(canvas)
    y = line_gap // 2
    for text in lines:
        draw.text((line_gap // 2, y), text, font=font, fill=255)
        y += font.size + line_gap


def chinese_text():
    canvas = coverage_canvas(300, 120)
    font = ImageFont.truetype(CJK_SANS, 22 * SUPERSAMPLE, index=CJK_SC_INDEX)
    draw_lines(canvas, ["批量导出透明背景图片，", "去除白底与黑底。", "边缘清晰，细节完整。"], font,
               8 * SUPERSAMPLE)
    return coverage_layer(canvas, BLACK_INK)


def latin_text():
    canvas = coverage_canvas(300, 110)
    large = ImageFont.truetype(LATIN_SERIF, 20 * SUPERSAMPLE)
    small = ImageFont.truetype(LATIN_SERIF, 11 * SUPERSAMPLE)
    draw_lines(canvas, ["Dear Sir or Madam,", "please find enclosed"], large, 6 * SUPERSAMPLE)
    draw = ImageDraw.Draw(canvas)
    draw.text((3 * SUPERSAMPLE, 76 * SUPERSAMPLE), "the signed copy of our agreement, page 2 of 3.",
              font=small, fill=255)
    return coverage_layer(canvas, BLACK_INK)


def signature():
    """A looping pen stroke whose width follows its speed, as a fountain pen's does."""
    width, height = 280, 110
    canvas = coverage_canvas(width, height)
    draw = ImageDraw.Draw(canvas)
    steps = 3000
    for i in range(steps):
        t = i / steps
        x = 20 + 230 * t + 18 * math.sin(2 * math.pi * 5 * t)
        y = 58 + 30 * math.sin(2 * math.pi * 2.5 * t) * math.cos(2 * math.pi * 0.7 * t) \
            + 14 * math.cos(2 * math.pi * 5 * t)
        pen = 0.7 + 1.6 * abs(math.sin(2 * math.pi * 5 * t + 0.6))  # radius in final pixels
        r = pen * SUPERSAMPLE
        cx, cy = x * SUPERSAMPLE, y * SUPERSAMPLE
        draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    # The underline flourish: a thin stroke, about a pixel wide.
    draw.line([(30 * SUPERSAMPLE, 96 * SUPERSAMPLE), (250 * SUPERSAMPLE, 90 * SUPERSAMPLE)], fill=255,
              width=int(1.1 * SUPERSAMPLE))
    return coverage_layer(canvas, BLUE_INK)


def round_seal():
    """A ring with four characters inside, like a name seal; the ring encloses paper."""
    side = 150
    canvas = coverage_canvas(side, side)
    draw = ImageDraw.Draw(canvas)
    outer = (side / 2 - 3) * SUPERSAMPLE
    inner = outer - 7 * SUPERSAMPLE
    centre = side / 2 * SUPERSAMPLE
    draw.ellipse((centre - outer, centre - outer, centre + outer, centre + outer), fill=255)
    draw.ellipse((centre - inner, centre - inner, centre + inner, centre + inner), fill=0)
    font = ImageFont.truetype(CJK_SERIF_BOLD, 40 * SUPERSAMPLE, index=CJK_SC_INDEX)
    for text, (dx, dy) in zip("文森之印", [(1, -1), (1, 1), (-1, -1), (-1, 1)]):
        # Read top to bottom, right column first.
        draw.text((centre + dx * 22 * SUPERSAMPLE, centre + dy * 22 * SUPERSAMPLE), text, font=font,
                  fill=255, anchor="mm")
    return coverage_layer(canvas, SEAL_RED)


def square_seal():
    """A carved seal: a red square whose characters are cut away, so paper shows inside the ink
    in thin strokes, and a thin frame line inside the square's edge."""
    side = 120
    canvas = coverage_canvas(side, side)
    draw = ImageDraw.Draw(canvas)
    edge = 4 * SUPERSAMPLE
    far = (side - 4) * SUPERSAMPLE
    draw.rectangle((edge, edge, far, far), fill=255)
    inset = 9 * SUPERSAMPLE
    draw.rectangle((inset, inset, side * SUPERSAMPLE - inset, side * SUPERSAMPLE - inset), outline=0,
                   width=SUPERSAMPLE)
    font = ImageFont.truetype(CJK_SERIF_BOLD, 40 * SUPERSAMPLE, index=CJK_SC_INDEX)
    centre = side / 2 * SUPERSAMPLE
    for text, (dx, dy) in zip("清风明月", [(1, -1), (1, 1), (-1, -1), (-1, 1)]):
        draw.text((centre + dx * 24 * SUPERSAMPLE, centre + dy * 24 * SUPERSAMPLE), text, font=font, fill=0,
                  anchor="mm")
    return coverage_layer(canvas, SEAL_RED)


def small_print():
    """Printed small type: a sans face at 9 and 12 px with digits and rules, as on a receipt."""
    canvas = coverage_canvas(260, 96)
    draw = ImageDraw.Draw(canvas)
    body = ImageFont.truetype(LATIN_SANS, 9 * SUPERSAMPLE)
    heading = ImageFont.truetype(LATIN_SANS, 12 * SUPERSAMPLE)
    draw.text((6 * SUPERSAMPLE, 4 * SUPERSAMPLE), "INVOICE No. 2026-0418", font=heading, fill=255)
    draw.line([(6 * SUPERSAMPLE, 22 * SUPERSAMPLE), (254 * SUPERSAMPLE, 22 * SUPERSAMPLE)], fill=255,
              width=SUPERSAMPLE)
    for row, text in enumerate(["3 x paper A4, 80 g/m2 ........ 12.60", "1 x toner cartridge .......... 48.90",
                                "2 x ring binder, 40 mm ........ 7.18", "Total (incl. VAT 19 %) ...... 68.68"]):
        draw.text((6 * SUPERSAMPLE, (28 + 15 * row) * SUPERSAMPLE), text, font=body, fill=255)
    return coverage_layer(canvas, BLACK_INK)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, part, make in [("chinese_text", TUNE, chinese_text), ("latin_text", TUNE, latin_text),
                             ("signature", TUNE, signature), ("round_seal", TUNE, round_seal),
                             ("square_seal", HOLDOUT, square_seal), ("small_print", HOLDOUT, small_print)]:
        layer = make()
        assert np.asarray(layer.getchannel("A")).max() == 255, f"{name} has no solid ink"
        folder = here if part == TUNE else os.path.join(here, HOLDOUT)
        os.makedirs(folder, exist_ok=True)
        save_rgba_png(layer, os.path.join(folder, f"ink_{name}.png"))


if __name__ == "__main__":
    main()
