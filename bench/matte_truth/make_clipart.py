#!/usr/bin/python3
"""Rebuilds the clip-art half of the truth set (clipart_*.png) from Debian's openclipart-png:
each picture is cropped to its visible content, downscaled to at most 320 px on its long side
(or to an icon size) with premultiplied area averaging (so transparent pixels lend no colour to
the edge), and saved as straight RGBA. Its alpha is the truth the scorer compares against. Two
outlined-lettering pictures are drawn here from fonts, the clip art having no such lettering.

Tune pictures go in this folder, holdout pictures in holdout/. The parts were assigned by
category, alternately, before any new picture was scored; holdout pictures are never tuned on.

Usage: bench/matte_truth/make_clipart.py   (Debian's /usr/bin/python3: its PIL and numpy)
"""

import os
from typing import NamedTuple

from truth_tools import (HOLDOUT, SUPERSAMPLE, TUNE, coverage_canvas, coverage_layer, ensure_debian_packages,
                         save_rgba_png)

ensure_debian_packages(["python3-pil", "python3-numpy", "openclipart-png", "fonts-dejavu-core", "fonts-noto-cjk"])

from PIL import Image, ImageDraw, ImageFont  # noqa: E402  (installed just above)

SOURCE_ROOT = "/usr/share/openclipart/png"
LONG_SIDE = 320
CROP_PADDING = 2  # keeps the outermost soft pixels of a shadow or glow inside the crop
ETIQUETTE = "computer/icons/etiquette-theme"


class Clip(NamedTuple):
    name: str
    source: str  # under SOURCE_ROOT
    part: str = TUNE
    long_side: int = LONG_SIDE


# README.md says why each one is here.
CLIPART = [
    Clip("kanji_love", "signs_and_symbols/kanji_love_peterm_01.png"),
    Clip("peace_symbol", "signs_and_symbols/peace_symbol_transparen_01.png"),
    Clip("chain_links", "signs_and_symbols/chain_nicu_buculei_01.png"),
    Clip("no_smoking", "signs_and_symbols/no_smoking_joel_montes_d_01.png"),
    Clip("wedding_rings", "people/clothing/jewelry/wedding_rings_jarno_vas1.png"),
    Clip("balloons", "recreation/party/balloons-aj.png"),
    Clip("text_button", "shapes/fancy_red_button_matt_to_01.png"),
    Clip("one_way_sign", "transportation/roadsigns/one_way_sign_01.png"),
    Clip("treble_clef", "signs_and_symbols/treble_clef_01.png"),
    Clip("velocette_lettering", "logos/velocette_frank_warttig_01.png"),
    Clip("debian_lettering", "logos/debian_nuskool_joel_leht_01.png"),
    Clip("tea_mug_shadow", "food/beverages/kubek_herbaty_-_mug_of__01.png"),
    Clip("stop_sign_smoke", "transportation/roadsigns/stop-sign-angled_01.png"),
    Clip("campfire_glow", "recreation/party/fire_valessio_soares_de_.png"),
    Clip("bulb_glow", "shapes/cfbulb_brightlit_benji_p_.png"),
    Clip("snowflake_white", "signs_and_symbols/weather/snow.png"),
    Clip("smiley_eyes", "people/smilies/smiley007.png"),
    # Icons at the sizes a batch of icons comes in.
    Clip("icon32_folder", "computer/folders/gnome-fs-directory.png", TUNE, 32),
    Clip("icon32_disc", f"{ETIQUETTE}/gnome-dev-cdrom.png", HOLDOUT, 32),
    Clip("icon48_document", f"{ETIQUETTE}/mimetypes/gnome-mime-text.png", TUNE, 48),
    Clip("icon48_warning_sign", "signs_and_symbols/DangerGeneral.png", HOLDOUT, 48),
    Clip("icon64_heart", "recreation/holiday/valentines/heart_highlight_jon_phil_01.png", TUNE, 64),
    Clip("icon64_globe", f"{ETIQUETTE}/gnome-fs-web.png", HOLDOUT, 64),
    Clip("icon96_browser", f"{ETIQUETTE}/apps/firefox.png", TUNE, 96),
    Clip("icon96_star", "shapes/star_double_tom_webb_.png", HOLDOUT, 96),
    Clip("icon140_terminal", f"{ETIQUETTE}/gnome-terminal.png", TUNE, 140),
    Clip("icon140_trash_can", f"{ETIQUETTE}/gnome-fs-trash-full.png", HOLDOUT, 140),
    Clip("icon200_glossy_button", "shapes/button-blue_benji_park_01.png", TUNE, 200),
    Clip("icon200_pumpkin", "recreation/holiday/pumpkin2_yemu_01.png", HOLDOUT, 200),
    # Large white or black fills inside an outline.
    Clip("page_blank", "office/carta_architetto_frances_01.png", TUNE),
    Clip("clipboard_page", "office/clipboard_01.png", HOLDOUT),
    Clip("folder_white_outline", "office/folder1.png", TUNE),
    Clip("envelope_white", "office/envelope_01.png", HOLDOUT),
    Clip("card_queen_of_hearts", "recreation/games/cards/white/white_h_q.png", TUNE),
    Clip("card_ace_of_clubs", "recreation/games/cards/white/white_c_a.png", HOLDOUT),
    Clip("speech_bubble_round", "shapes/callouts/round_c.png", TUNE),
    Clip("speech_bubble_burst", "shapes/callouts/stared.png", HOLDOUT),
    Clip("sign_give_way", "transportation/roadsigns/Give_Way.png", TUNE),
    Clip("sign_do_not_enter", "transportation/roadsigns/do_not_enter_sign_01.png", HOLDOUT),
    Clip("cloud_white", "signs_and_symbols/cloud_jon_phillips_01.png", TUNE),
    Clip("biohazard_white", "signs_and_symbols/biohazard_01.png", HOLDOUT),
    Clip("chat_icon_frame", "shapes/callouts/chat_icon_01.png", TUNE),
    Clip("map_australia_black", "geography/australia-black.png", HOLDOUT),
    # Outlines whose inside is backdrop.
    Clip("ring_copyright", "signs_and_symbols/copyright_joel_montes_de_01.png", TUNE),
    Clip("star_outline_sketch", "signs_and_symbols/elder_sign_nubldoff_01r.png", HOLDOUT),
    Clip("line_art_cat", "animals/mammals/housecats/sleeping_cat_rgolan_sup_r.png", TUNE),
    Clip("certificate_frame", "office/certificate.png", HOLDOUT),
    Clip("letter_outline_shadow", "computer/icons/lemon-theme/apps/abiword.png", TUNE),
    Clip("lifebuoy_ring", f"{ETIQUETTE}/gtk-stock-help.png", HOLDOUT),
    # Dark art with black outlines.
    Clip("black_cat_bats", "animals/mammals/housecats/gatto_nero_architetto_fr_01.png", TUNE),
    Clip("penguin_dark", "animals/birds/penguin/tux_clemente_01.png", HOLDOUT),
    Clip("chess_kings", "recreation/games/chess/black_and_white_kings_d_r.png", TUNE),
    Clip("ink_drop_logo", f"{ETIQUETTE}/apps/inkscape.png", HOLDOUT),
    Clip("shield_bronze", "shapes/shield_matt_todd_01.png", TUNE),
    Clip("book_black", "education/books/paperback_book_black_gal_.png", HOLDOUT),
    Clip("spade_black", "signs_and_symbols/card_figures_-_spade_01.png", TUNE),
    Clip("hiking_boot", "recreation/holiday/hiking_boot_jarno_vasama_.png", HOLDOUT),
    # Drop shadows and glows.
    Clip("coffee_cup_shadow", f"{ETIQUETTE}/stock/coffee.png", TUNE),
    Clip("computer_shadow", f"{ETIQUETTE}/stock/computer.png", HOLDOUT),
    Clip("folder_glow", "computer/folders/gnome-fs-home.png", TUNE),
    Clip("envelope_shadow", "office/envelop_rikva_01.png", HOLDOUT),
    Clip("page_shadow", "computer/icons/lemon-theme/mimetypes/empty.png", TUNE),
    Clip("wine_glass_shadow", f"{ETIQUETTE}/apps/wine.png", HOLDOUT),
    Clip("folder_reflection", "computer/folders/folder.png", TUNE),
    Clip("mascot_shadow", f"{ETIQUETTE}/apps/gimp.png", HOLDOUT),
    # Photographic-looking objects.
    Clip("hard_disk", f"{ETIQUETTE}/gnome-dev-harddisk.png", TUNE),
    Clip("joystick", "computer/joystick_black_red_petri_01.png", HOLDOUT),
    Clip("ice_cube", "recreation/holiday/ice_cube_jarno_vasamaa_.png", TUNE),
    Clip("glass_of_ice", "food/beverages/glass_01.png", HOLDOUT),
    Clip("usb_stick", f"{ETIQUETTE}/usb.png", TUNE),
    Clip("magnifying_glass", "office/magnifying_glass_01.png", HOLDOUT),
]

DEJAVU_SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CJK_SANS_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_SC_INDEX = 2  # Simplified Chinese face of the collection


def outlined_text(text, font, stroke, colour, padding=6):
    """Lettering drawn as its outline only: a stroke `stroke` px wide around each glyph, the
    glyph's inside left transparent, so the backdrop shows through every letter."""
    left, top, right, bottom = ImageDraw.Draw(Image.new("L", (1, 1))).textbbox(
        (0, 0), text, font=font, stroke_width=stroke * SUPERSAMPLE)
    width = (right - left) // SUPERSAMPLE + 2 * padding
    height = (bottom - top) // SUPERSAMPLE + 2 * padding
    canvas = coverage_canvas(width, height)
    draw = ImageDraw.Draw(canvas)
    origin = (padding * SUPERSAMPLE - left, padding * SUPERSAMPLE - top)
    draw.text(origin, text, font=font, fill=255, stroke_width=stroke * SUPERSAMPLE, stroke_fill=255)
    draw.text(origin, text, font=font, fill=0)
    return coverage_layer(canvas, colour)


# Output name -> (part, how it is drawn).
DRAWN = {
    "outline_text_latin": (TUNE, lambda: outlined_text(
        "SALE 08", ImageFont.truetype(DEJAVU_SANS_BOLD, 64 * SUPERSAMPLE), 3, (170, 24, 32))),
    "outline_text_chinese": (HOLDOUT, lambda: outlined_text(
        "新品上市", ImageFont.truetype(CJK_SANS_BOLD, 56 * SUPERSAMPLE, index=CJK_SC_INDEX), 3, (20, 60, 150))),
}


def crop_to_content(image):
    left, top, right, bottom = image.getchannel("A").getbbox()
    return image.crop((max(left - CROP_PADDING, 0), max(top - CROP_PADDING, 0),
                       min(right + CROP_PADDING, image.width), min(bottom + CROP_PADDING, image.height)))


def downscale_premultiplied(image, long_side):
    scale = long_side / max(image.size)
    if scale >= 1:
        return image
    size = (max(1, round(image.width * scale)), max(1, round(image.height * scale)))
    return image.convert("RGBa").resize(size, Image.Resampling.BOX).convert("RGBA")


def output_path(here, part, name):
    folder = here if part == TUNE else os.path.join(here, "holdout")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, f"clipart_{name}.png")


def main():
    Image.MAX_IMAGE_PIXELS = None  # some sources are large vector renderings
    here = os.path.dirname(os.path.abspath(__file__))
    for clip in CLIPART:
        image = Image.open(os.path.join(SOURCE_ROOT, clip.source)).convert("RGBA")
        image = downscale_premultiplied(crop_to_content(image), clip.long_side)
        save_rgba_png(image, output_path(here, clip.part, clip.name))
    for name, (part, draw) in DRAWN.items():
        save_rgba_png(draw(), output_path(here, part, name))


if __name__ == "__main__":
    main()
