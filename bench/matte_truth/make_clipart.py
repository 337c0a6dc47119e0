#!/usr/bin/python3
"""Rebuilds the clip-art half of the truth set (clipart_*.png) from Debian's openclipart-png:
each picture is cropped to its visible content, downscaled to at most 320 px on its long side
with premultiplied area averaging (so transparent pixels lend no colour to the edge), and saved
as straight RGBA. Its alpha is the truth the scorer compares against.

Usage: bench/matte_truth/make_clipart.py   (Debian's /usr/bin/python3: its PIL and numpy)
"""

import os

from truth_tools import ensure_debian_packages, save_rgba_png

ensure_debian_packages(["python3-pil", "openclipart-png"])

from PIL import Image  # noqa: E402  (installed just above)

SOURCE_ROOT = "/usr/share/openclipart/png"
LONG_SIDE = 320
CROP_PADDING = 2  # keeps the outermost soft pixels of a shadow or glow inside the crop

# Output name -> source file under SOURCE_ROOT. README.md says why each one is here.
CLIPART = {
    "kanji_love": "signs_and_symbols/kanji_love_peterm_01.png",
    "peace_symbol": "signs_and_symbols/peace_symbol_transparen_01.png",
    "chain_links": "signs_and_symbols/chain_nicu_buculei_01.png",
    "no_smoking": "signs_and_symbols/no_smoking_joel_montes_d_01.png",
    "wedding_rings": "people/clothing/jewelry/wedding_rings_jarno_vas1.png",
    "balloons": "recreation/party/balloons-aj.png",
    "text_button": "shapes/fancy_red_button_matt_to_01.png",
    "one_way_sign": "transportation/roadsigns/one_way_sign_01.png",
    "treble_clef": "signs_and_symbols/treble_clef_01.png",
    "velocette_lettering": "logos/velocette_frank_warttig_01.png",
    "debian_lettering": "logos/debian_nuskool_joel_leht_01.png",
    "tea_mug_shadow": "food/beverages/kubek_herbaty_-_mug_of__01.png",
    "stop_sign_smoke": "transportation/roadsigns/stop-sign-angled_01.png",
    "campfire_glow": "recreation/party/fire_valessio_soares_de_.png",
    "bulb_glow": "shapes/cfbulb_brightlit_benji_p_.png",
    "snowflake_white": "signs_and_symbols/weather/snow.png",
    "smiley_eyes": "people/smilies/smiley007.png",
}


def crop_to_content(image):
    left, top, right, bottom = image.getchannel("A").getbbox()
    return image.crop((max(left - CROP_PADDING, 0), max(top - CROP_PADDING, 0),
                       min(right + CROP_PADDING, image.width), min(bottom + CROP_PADDING, image.height)))


def downscale_premultiplied(image):
    scale = LONG_SIDE / max(image.size)
    if scale >= 1:
        return image
    size = (max(1, round(image.width * scale)), max(1, round(image.height * scale)))
    return image.convert("RGBa").resize(size, Image.Resampling.BOX).convert("RGBA")


def main():
    Image.MAX_IMAGE_PIXELS = None  # some sources are large vector renderings
    here = os.path.dirname(os.path.abspath(__file__))
    for name, source in CLIPART.items():
        image = Image.open(os.path.join(SOURCE_ROOT, source)).convert("RGBA")
        image = downscale_premultiplied(crop_to_content(image))
        save_rgba_png(image, os.path.join(here, f"clipart_{name}.png"))


if __name__ == "__main__":
    main()
