#!/usr/bin/python3
"""Rebuilds the scan half of the truth set (ink_*.png): ink layers whose alpha is the ink's
coverage, the way a pen, a printer or a seal leaves it on paper. Everything is drawn at four times
the size and area-averaged down, so edges carry true fractional coverage. The scorer lays these
over paper it generates itself.

Usage: bench/matte_truth/make_ink.py   (Debian's /usr/bin/python3: its PIL and numpy)
"""

import math
import os

from truth_tools import ensure_debian_packages, save_rgba_png

ensure_debian_packages(["python3-pil", "python3-numpy", "fonts-noto-cjk", "fonts-dejavu-core"])

import numpy as np  # noqa: E402  (installed just above)
from PIL import Image, ImageDraw, ImageFont  # noqa: E402

SUPERSAMPLE = 4
CJK_SANS = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
CJK_SERIF_BOLD = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc"
LATIN_SERIF = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
CJK_SC_INDEX = 2  # Simplified Chinese face of the collection

BLACK_INK = (24, 22, 28)
BLUE_INK = (22, 42, 140)
SEAL_RED = (200, 32, 36)


def coverage_canvas(width, height):
    """A greyscale canvas at the supersampled size: 255 where ink lies."""
    return Image.new("L", (width * SUPERSAMPLE, height * SUPERSAMPLE), 0)


def ink_layer(coverage, colour):
    """Area-averages the supersampled coverage to the final size and turns it into the alpha of a
    layer of one flat ink colour."""
    size = (coverage.width // SUPERSAMPLE, coverage.height // SUPERSAMPLE)
    alpha = coverage.resize(size, Image.Resampling.BOX)
    layer = Image.new("RGBA", size, colour + (0,))
    layer.putalpha(alpha)
    return layer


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
    return ink_layer(canvas, BLACK_INK)


def latin_text():
    canvas = coverage_canvas(300, 110)
    large = ImageFont.truetype(LATIN_SERIF, 20 * SUPERSAMPLE)
    small = ImageFont.truetype(LATIN_SERIF, 11 * SUPERSAMPLE)
    draw_lines(canvas, ["Dear Sir or Madam,", "please find enclosed"], large, 6 * SUPERSAMPLE)
    draw = ImageDraw.Draw(canvas)
    draw.text((3 * SUPERSAMPLE, 76 * SUPERSAMPLE), "the signed copy of our agreement, page 2 of 3.",
              font=small, fill=255)
    return ink_layer(canvas, BLACK_INK)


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
    return ink_layer(canvas, BLUE_INK)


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
    return ink_layer(canvas, SEAL_RED)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, make in [("chinese_text", chinese_text), ("latin_text", latin_text),
                       ("signature", signature), ("round_seal", round_seal)]:
        layer = make()
        assert np.asarray(layer.getchannel("A")).max() == 255, f"{name} has no solid ink"
        save_rgba_png(layer, os.path.join(here, f"ink_{name}.png"))


if __name__ == "__main__":
    main()
