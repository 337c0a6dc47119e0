#!/usr/bin/env bash
# Runs the matte scorer on one clip-art image and one ink layer of each part of the truth set: it
# must print, per part, a table of means and one of worst images for every backdrop, with a row
# for the default options, figures in every cell, and a table of the signs of results worth a
# look; and dump its pictures. Quality figures are not
# judged here; that is what the tables are for.
# Usage: matte_quality_smoke.sh PATH/TO/vitrell-matte-quality
set -euo pipefail
scorer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

filters=(--filter clipart_peace_symbol --filter ink_signature --filter clipart_card_ace_of_clubs --filter ink_square_seal)
"$scorer" "${filters[@]}" --dump "$work/dump" >"$work/report.md"
cat "$work/report.md"

fail() { echo "FAIL: $*" >&2; exit 1; }
parts=(tune holdout)
backdrops=(white noisy_white studio_vignette studio_sweep white_jpeg black studio_dark green paper paper_jpeg)
[[ $(grep -c '^## ' "$work/report.md") -eq $((${#parts[@]} * (${#backdrops[@]} + 1))) ]] \
  || fail "expected one section per part and backdrop, and one of signs per part"
for part in "${parts[@]}"; do
  grep -q "^# $part: " "$work/report.md" || fail "no heading for the $part part"
  grep -q "^## $part: signs that a result needs a look" "$work/report.md" || fail "no table of signs for $part"
  for backdrop in "${backdrops[@]}"; do
    grep -q "^## $part · $backdrop: .*(1 images)" "$work/report.md" || fail "no table for $part · $backdrop"
  done
done
tables=$((${#parts[@]} * ${#backdrops[@]}))
number='[0-9]+\.[0-9]+'
# Each table of signs ends with a row for any sign: its counts and shares.
sign_rows=$(grep -cE "^\| any sign \| [0-9]+ \| [0-9]+ \| ([0-9]+\.[0-9]|–) \| ([0-9]+\.[0-9]|–) \| ([0-9]+\.[0-9]|–) \|$" \
  "$work/report.md" || true)
[[ $sign_rows -eq ${#parts[@]} ]] || fail "expected a row for any sign per part, found $sign_rows"
# The default options' row of means: nine figures, its CPU ratio, and no harm against itself.
hard_rows=$(grep -cE "^\| hard \|( $number \|){10} – \| – \|$" "$work/report.md" || true)
[[ $hard_rows -eq $tables ]] || fail "expected a fully numeric hard row of means per table, found $hard_rows"
# Every other option set counts the images it harms against hard.
soft_rows=$(grep -cE "^\| soft \|( $number \|){10} [01] \| " "$work/report.md" || true)
[[ $soft_rows -eq $tables ]] || fail "expected a soft row with a harm count per table, found $soft_rows"
# The worst-image table names the image behind every figure above zero (SAD never is zero here).
image='\((clipart|ink)_[a-z0-9_]+\)'
worst_rows=$(grep -cE "^\| hard \| $number $image \|( $number( $image)? \|){8}$" "$work/report.md" || true)
[[ $worst_rows -eq $tables ]] || fail "expected a worst-image row for hard per table, found $worst_rows"
for picture in white/clipart_peace_symbol.hard.png green/clipart_peace_symbol.soft+holes+uneven.png \
               studio_dark/clipart_card_ace_of_clubs.remove_black.png paper_jpeg/ink_signature.remove_white.png \
               paper/ink_square_seal.hard.png; do
  [[ $(head -c 8 "$work/dump/$picture" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] \
    || fail "no PNG dumped at $picture"
done

"$scorer" "${filters[@]}" --part holdout >"$work/holdout.md"
grep -q '^## holdout · ' "$work/holdout.md" || fail "--part holdout printed no holdout table"
if grep -q '^## tune · ' "$work/holdout.md"; then fail "--part holdout printed tune tables"; fi
if "$scorer" --part neither >/dev/null 2>&1; then fail "an unknown part must fail"; fi
if "$scorer" --filter no_such_image >/dev/null 2>&1; then fail "a filter matching nothing must fail"; fi
