#!/usr/bin/env bash
# Draws the program icon (a checkerboard, the sign of transparency, behind a cut-out drop) and
# writes vitrell.ico with the sizes Windows asks for. Run again only to change the icon.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 256x256 pattern:checkerboard -scale 400% -crop 256x256+0+0 +repage \
  -fill '#dfe6ee' -opaque '#999999' -fill '#ffffff' -opaque '#666666' "$work/board.png" 2>/dev/null ||
  convert -size 256x256 xc:white "$work/board.png"
convert -size 256x256 xc:none -fill white -draw 'roundrectangle 8,8 247,247 40,40' "$work/mask.png"
convert "$work/board.png" "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/base.png"
convert "$work/base.png" -fill '#1f6fd1' -stroke '#174f96' -strokewidth 6 \
  -draw 'path "M 128,40 C 128,40 62,120 62,160 A 66,66 0 0 0 194,160 C 194,120 128,40 128,40 Z"' \
  -fill '#ffffff' -stroke none -draw 'ellipse 104,160 14,24 0,360' "$work/icon.png"
convert "$work/icon.png" -define icon:auto-resize=256,64,48,32,24,16 vitrell.ico
