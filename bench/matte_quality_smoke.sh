#!/usr/bin/env bash
# Runs the matte scorer on one clip-art image and one ink layer: it must print a table with a row
# for the default options on every backdrop, figures in every cell, and dump its pictures. Quality
# figures are not judged here; that is what the tables are for.
# Usage: matte_quality_smoke.sh PATH/TO/vitrell-matte-quality
set -euo pipefail
scorer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$scorer" --filter clipart_peace_symbol --filter ink_signature --dump "$work/dump" >"$work/report.md"
cat "$work/report.md"

fail() { echo "FAIL: $*" >&2; exit 1; }
backdrops=(white noisy_white studio_vignette white_jpeg black green paper paper_jpeg)
[[ $(grep -c '^## ' "$work/report.md") -eq ${#backdrops[@]} ]] || fail "expected one table per backdrop"
for backdrop in "${backdrops[@]}"; do
  grep -q "^## $backdrop: .*(1 images)" "$work/report.md" || fail "no table for $backdrop"
done
# A default-options row per table, its eight figures and the CPU ratio all numbers.
number='[0-9]+\.[0-9]+'
hard_rows=$(grep -cE "^\| hard \|( $number \|){9}$" "$work/report.md" || true)
[[ $hard_rows -eq ${#backdrops[@]} ]] || fail "expected a fully numeric hard row per table, found $hard_rows"
for picture in white/clipart_peace_symbol.hard.png green/clipart_peace_symbol.soft+holes+uneven.png \
               paper_jpeg/ink_signature.remove_white.png; do
  [[ $(head -c 8 "$work/dump/$picture" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] \
    || fail "no PNG dumped at $picture"
done
if "$scorer" --filter no_such_image >/dev/null 2>&1; then fail "a filter matching nothing must fail"; fi
