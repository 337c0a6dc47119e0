#!/usr/bin/env bash
# Whole-batch benchmark: vitrell-cli against (1) the same pipeline writing PNG through libpng with
# zlib level 9 (vitrell-baseline-export) and (2) ImageMagick flood-filling the four corners to
# transparent with a fuzz and writing PNG at level 9, one process per file. vitrell-cli runs twice:
# with the default compression ("ours") and with --compression fast ("fast"); with --previous-cli,
# a vitrell-cli built before a change runs too ("prev"), so that a change is measured in one run.
#
#   bench/whole_batch.sh                 installs what it needs, builds Release, builds the set
#                                        under bench/data/, runs every class RUNS times (default 3)
#   bench/whole_batch.sh --smoke --build-dir DIR
#                                        a tiny set, one run, with binaries already built in DIR
# Options: --runs N, --classes "photos clipart ..." (default: every class), --build-dir DIR,
# --previous-cli PATH (a copy of vitrell-cli from before a change, default compression).
#
# Runs of the three pipelines are interleaved; each figure is the median of the runs. Times are
# wall-clock seconds per image; CPU is user plus system seconds per image, every thread of the
# process counted; memory is the peak resident size of one process (/usr/bin/time); bytes are the
# outputs' total. Ratios are ours divided by the baseline's; the fast columns divide fast by ours. A
# second table sets the compressions side by side: CPU and bytes of the previous default, the
# default and fast, each against the libpng + zlib 9 pipeline. The photos are then run once more
# with a competing CPU-bound process on the machine, so that the lead shows per core as well.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
smoke=0
runs=3
build_dir=$root/build-release
classes=""
previous_cli=""
while (($#)); do
  case "$1" in
    --smoke) smoke=1; runs=1 ;;
    --runs) runs=$2; shift ;;
    --build-dir) build_dir=$2; shift ;;
    --classes) classes=$2; shift ;;
    --previous-cli) previous_cli=$(realpath "$2"); shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

# A CPU-bound process that competes with the pipelines for the cores while it runs.
busy_pid=""
busy_loop() { while :; do :; done; }
stop_busy_loop() {
  [[ -z $busy_pid ]] && return 0
  kill "$busy_pid" 2>/dev/null || true
  wait "$busy_pid" 2>/dev/null || true
  busy_pid=""
}

convert_bin=/usr/bin/convert  # Debian's ImageMagick itself, not a wrapper earlier on PATH
time_bin=/usr/bin/time

if ((smoke)); then
  data=$(mktemp -d "${TMPDIR:-/tmp}/vitrell_bench.XXXXXX")
  trap 'stop_busy_loop; rm -rf "$data"' EXIT
  work=$data/work
else
  "$root/scripts/install-deps.sh" --with-bench
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DVITRELL_BUILD_BENCH=ON >/dev/null
  cmake --build "$build_dir" -j"$(nproc)" --target vitrell-cli vitrell-baseline-export vitrell-folder-timing >/dev/null
  data=$root/bench/data
  work=$(mktemp -d "${TMPDIR:-/tmp}/vitrell_bench_work.XXXXXX")
  trap 'stop_busy_loop; rm -rf "$work"' EXIT
fi
cli=$build_dir/src/vitrell-cli
baseline=$build_dir/bench/vitrell-baseline-export
pipelines="ours fast base magick${previous_cli:+ prev}"
for tool in "$cli" "$baseline" "$convert_bin" "$time_bin" $previous_cli; do
  [[ -x $tool ]] || { echo "missing: $tool" >&2; exit 1; }
done

# ---- the set -------------------------------------------------------------------------------
make_clipart() {  # folder, then "WxH background" per image
  local folder=$1; shift
  mkdir -p "$folder"
  local i=0 shape size background w h
  for shape in "$@"; do
    size=${shape% *}; background=${shape#* }; w=${size%x*}; h=${size#*x}; i=$((i + 1))
    "$convert_bin" -size "$size" "xc:$background" \
      -fill '#3366cc' -draw "circle $((w / 2)),$((h / 2)) $((w / 2)),$((h / 5))" \
      -fill '#ee7722' -draw "rectangle $((w / 10)),$((h / 10)) $((w * 2 / 5)),$((h * 2 / 5))" \
      -fill '#228833' -draw "polygon $((w / 2)),$((h * 3 / 5)) $((w * 9 / 10)),$((h * 9 / 10)) $((w / 10)),$((h * 9 / 10))" \
      -stroke '#222222' -strokewidth 4 -fill none -draw "roundrectangle 3,3 $((w - 4)),$((h - 4)) 20,20" \
      "$folder/clip$i.png"
  done
  # The same kind of picture as JPEG, flat colour round it: what screenshots of logos look like.
  "$convert_bin" "$folder/clip1.png" -quality 92 "$folder/clip_jpeg.jpg"
}

# Photographs as cameras and phones save them: the wallpapers' own JPEGs, and camera-sized
# re-encodings at several qualities, one with sensor noise.
make_jpeg_photos() {  # folder
  local folder=$1 wallpapers=/usr/share/wallpapers name
  mkdir -p "$folder"
  for name in Autumn BytheWater ColdRipple ColorfulCups DarkestHour EveningGlow FallenLeaf; do
    cp "$wallpapers/$name/contents/images/2560x1600.jpg" "$folder/$name.jpg"
  done
  "$convert_bin" "$folder/Autumn.jpg" -resize '4000x3000!' -quality 85 "$folder/camera_q85.jpg"
  "$convert_bin" "$folder/BytheWater.jpg" -resize '4000x3000!' -quality 75 "$folder/phone_q75.jpg"
  "$convert_bin" "$folder/Autumn.jpg" -resize '4000x3000!' -attenuate 0.5 +noise Gaussian -quality 88 \
    "$folder/camera_noisy_q88.jpg"
}

# What makes a compressor's match finder slow: smooth gradients (renders, studio backdrops) and fine
# repetitive texture, as 16-megapixel wallpapers; the wood as a JPEG photograph of it.
make_slow_content() {  # folder
  local folder=$1 backgrounds=/usr/share/backgrounds/gnome
  mkdir -p "$folder"
  cp "$backgrounds/adwaita-l.webp" "$backgrounds/adwaita-d.webp" "$folder/"
  "$convert_bin" "$backgrounds/wood-l.webp" -quality 90 "$folder/wood_q90.jpg"
  "$convert_bin" -size 4000x4000 radial-gradient:'#f4f4f4-#b8bcc4' -depth 8 "$folder/studio_backdrop.png"
}

make_generated() {  # folder, width, height: a photo-like subject on a flat margin
  local folder=$1 w=$2 h=$3
  mkdir -p "$folder"
  local inner_w=$((w * 8 / 10)) inner_h=$((h * 8 / 10))
  "$convert_bin" -size 600x600 -seed 7 plasma:steelblue-orange -resize "${inner_w}x${inner_h}!" \
    -attenuate 0.4 +noise Gaussian -background '#f2f2f2' -gravity center -extent "${w}x${h}" \
    -depth 8 "$folder/generated_${w}x${h}.png"
}

build_set() {
  if ((smoke)); then
    make_clipart "$data/set/clipart" "96x64 white" "150x150 #f4f0e8"
    make_generated "$data/set/photos" 320 200
    mkdir -p "$data/set/slow_content"
    "$convert_bin" -size 320x240 radial-gradient:'#f4f4f4-#b8bcc4' -depth 8 "$data/set/slow_content/backdrop.webp"
    return
  fi
  [[ -f $data/set/.complete ]] && return
  rm -rf "$data/set"
  mkdir -p "$data/set/photos"
  local wallpapers=/usr/share/wallpapers
  for picture in Volna/contents/images/5120x2880.jpg Shell/contents/images/5120x2880.jpg \
                 Altai/contents/images/5120x2880.png IceCold/contents/images/5120x2880.png; do
    cp "$wallpapers/$picture" "$data/set/photos/${picture%%/*}.${picture##*.}"
  done
  make_clipart "$data/set/clipart" "320x320 white" "400x300 #f4f0e8" "512x512 white" "640x480 #00aa88" \
    "800x600 white" "700x700 #fafafa" "900x640 white" "1000x1000 #ffffff" "1024x768 #eeeeee" "256x1024 white"
  make_jpeg_photos "$data/set/jpeg_photos"
  make_slow_content "$data/set/slow_content"
  make_generated "$data/set/generated_1mp" 1000 1000
  make_generated "$data/set/generated_16mp" 4000 4000
  make_generated "$data/set/generated_64mp" 8000 8000
  touch "$data/set/.complete"
}

build_set
if [[ -z $classes ]]; then
  classes=$(cd "$data/set" && ls -d */ | tr -d / | tr '\n' ' ')
fi

# ---- measuring -----------------------------------------------------------------------------
# Appends "seconds max_rss_kib cpu_seconds" of one command to the file named first.
timed() {
  local record=$1; shift
  "$time_bin" -f "%e %M %U %S" -o "$record.one" "$@" >/dev/null 2>"$record.err" || {
    echo "failed: $* (see below)" >&2; cat "$record.err" >&2; exit 1; }
  awk '{printf "%s %s %.2f\n", $1, $2, $3 + $4}' "$record.one" >>"$record"
}

# One ImageMagick process per file: flood fill from the four corners to transparent, fuzz 8 %
# (the CLI's default tolerance 20 of 255), PNG at zlib level 9 with its default filtering.
run_magick() {  # out_folder files...
  local out=$1; shift
  local file w h
  for file in "$@"; do
    read -r w h < <(/usr/bin/identify -format "%w %h\n" "$file")
    timed "$out/.times" "$convert_bin" "$file" -alpha set -fuzz 8% -fill none \
      -draw "color 0,0 floodfill" -draw "color $((w - 1)),0 floodfill" \
      -draw "color 0,$((h - 1)) floodfill" -draw "color $((w - 1)),$((h - 1)) floodfill" \
      -define png:compression-level=9 "PNG32:$out/$(basename "${file%.*}").png"
  done
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
bytes_of() { find "$1" -maxdepth 1 -name '*.png' -printf '%s\n' | awk '{s+=$1} END {print s+0}'; }

# The largest ratio, over the files of a class, of our output's size to baseline 1's.
worst_bytes_ratio() {
  local ours=$1 base=$2 file max=0 r
  for file in "$ours"/*.png; do
    r=$(awk -v a="$(stat -c %s "$file")" -v b="$(stat -c %s "$base/$(basename "$file")")" 'BEGIN {printf "%.4f", a / b}')
    max=$(awk -v a="$r" -v b="$max" 'BEGIN {print (a > b) ? a : b}')
  done
  echo "$max"
}

# Runs the three pipelines on one class RUNS times, interleaved, and appends its rows to a table.
measure_class() {  # class table
  local class=$1 table=$2 count pipeline run out t m c b
  local files
  mapfile -t files < <(find "$data/set/$class" -maxdepth 1 -type f \( -name '*.png' -o -name '*.jpg' -o -name '*.webp' \) | sort)
  count=${#files[@]}
  ((count)) || return 0
  for pipeline in $pipelines; do : >"$results/$class.$pipeline"; done
  for ((run = 1; run <= runs; run++)); do
    for pipeline in $pipelines; do
      out=$work/out/$class/$pipeline
      rm -rf "$out"; mkdir -p "$out"
      case $pipeline in
        ours) timed "$out/.times" "$cli" --mode auto --threshold 20 --output "$out" "$data/set/$class" ;;
        fast) timed "$out/.times" "$cli" --mode auto --threshold 20 --compression fast --output "$out" \
                "$data/set/$class" ;;
        prev) timed "$out/.times" "$previous_cli" --mode auto --threshold 20 --output "$out" "$data/set/$class" ;;
        base) timed "$out/.times" "$baseline" "$out" "$data/set/$class" ;;
        magick) run_magick "$out" "${files[@]}" ;;
      esac
      awk -v n="$count" '{t+=$1; c+=$3; if ($2>m) m=$2} END {printf "%.6f %d %.6f\n", t/n, m, c/n}' "$out/.times" \
        >>"$results/$class.$pipeline"
    done
  done
  for pipeline in $pipelines; do
    t=$(cut -d' ' -f1 "$results/$class.$pipeline" | median)
    m=$(cut -d' ' -f2 "$results/$class.$pipeline" | median)
    c=$(cut -d' ' -f3 "$results/$class.$pipeline" | median)
    b=$(bytes_of "$work/out/$class/$pipeline")
    echo "$class $pipeline $count $t $m $b $c" >>"$table"
  done
  echo "$class worst $(worst_bytes_ratio "$work/out/$class/ours" "$work/out/$class/base")" >>"$table"
  echo "$class megapixels $(/usr/bin/identify -format "%w %h\n" "${files[@]}" 2>/dev/null |
    awk '{s += $1 * $2} END {printf "%.3f", s / 1e6}')" >>"$table"
}

# Prints a table of rows that measure_class wrote.
print_table() {  # table
  awk '
    $2 == "worst" { worst[$1] = $3; next }
    $2 == "megapixels" { mp[$1] = $3; next }
    { key = $1; if (!(key in seen)) { order[++n] = key; seen[key] = 1 }
      files[key] = $3; t[key, $2] = $4; m[key, $2] = $5; b[key, $2] = $6; c[key, $2] = $7 }
    function ratio(a, b) { return b > 0 ? sprintf("%.3f", a / b) : "-" }
    END {
      printf "%-16s %5s | %9s %9s %9s | %7s %8s | %9s %9s %9s | %7s %8s %7s | %7s %7s %8s | %11s %7s %8s %8s | %9s %7s %7s %7s %8s\n",
        "class", "files", "s/img", "base1", "magick", "t/base1", "t/magick",
        "cpu/img", "base1", "magick", "c/base1", "c/magick", "cpu/MP",
        "MiB", "m/base1", "m/magick", "bytes", "b/base1", "b/magick", "worst/b1",
        "fast cpu", "c f/ours", "f MiB", "b f/ours", "b f/base1"
      for (i = 1; i <= n; i++) {
        k = order[i]
        printf "%-16s %5d | %9.4f %9.4f %9.4f | %7s %8s | %9.4f %9.4f %9.4f | %7s %8s %7s | %7.1f %7s %8s | %11d %7s %8s %8s | %9.4f %7s %7.1f %7s %8s\n",
          k, files[k], t[k, "ours"], t[k, "base"], t[k, "magick"],
          ratio(t[k, "ours"], t[k, "base"]), ratio(t[k, "ours"], t[k, "magick"]),
          c[k, "ours"], c[k, "base"], c[k, "magick"],
          ratio(c[k, "ours"], c[k, "base"]), ratio(c[k, "ours"], c[k, "magick"]),
          ratio(c[k, "ours"] * files[k], mp[k]),
          m[k, "ours"] / 1024, ratio(m[k, "ours"], m[k, "base"]), ratio(m[k, "ours"], m[k, "magick"]),
          b[k, "ours"], ratio(b[k, "ours"], b[k, "base"]), ratio(b[k, "ours"], b[k, "magick"]), worst[k],
          c[k, "fast"], ratio(c[k, "fast"], c[k, "ours"]), m[k, "fast"] / 1024,
          ratio(b[k, "fast"], b[k, "ours"]), ratio(b[k, "fast"], b[k, "base"])
      }
    }' "$1"
}

# Prints, per class, the CPU and bytes of each compression against the libpng + zlib 9 pipeline's:
# the previous default (when measured), the default and fast.
print_compression_table() {  # table
  awk '
    $2 == "worst" || $2 == "megapixels" { next }
    { key = $1; if (!(key in seen)) { order[++n] = key; seen[key] = 1 }
      files[key] = $3; b[key, $2] = $6; c[key, $2] = $7; has[key, $2] = 1 }
    function ratio(k, p, field) {
      if (!has[k, p]) return "-"
      return sprintf("%.3f", (field == "c" ? c[k, p] / c[k, "base"] : b[k, p] / b[k, "base"]))
    }
    END {
      printf "%-16s %5s | %9s %11s | %7s %7s | %7s %7s | %7s %7s\n", "class", "files", "b1 cpu", "b1 bytes",
        "c prev", "b prev", "c ours", "b ours", "c fast", "b fast"
      for (i = 1; i <= n; i++) {
        k = order[i]
        printf "%-16s %5d | %9.4f %11d | %7s %7s | %7s %7s | %7s %7s\n", k, files[k], c[k, "base"], b[k, "base"],
          ratio(k, "prev", "c"), ratio(k, "prev", "b"), ratio(k, "ours", "c"), ratio(k, "ours", "b"),
          ratio(k, "fast", "c"), ratio(k, "fast", "b")
      }
    }' "$1"
}

results=$work/results
mkdir -p "$results"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)  cores: $(nproc)  runs: $runs"
for class in $classes; do measure_class "$class" "$results/table"; done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

# ---- the table -----------------------------------------------------------------------------
print_table "$results/table"
echo
echo "compression against the libpng + zlib 9 pipeline (c: CPU, b: bytes; prev: the previous default):"
print_compression_table "$results/table"

# ---- one core against two --------------------------------------------------------------------
scaling_class=$(for c in $classes; do if [[ $c == photos ]]; then echo "$c"; fi; done)
scaling_class=${scaling_class:-${classes%% *}}
if command -v taskset >/dev/null && (($(nproc) > 1)); then
  : >"$results/one_core"
  mapfile -t files < <(find "$data/set/$scaling_class" -maxdepth 1 -type f \( -name '*.png' -o -name '*.jpg' \))
  for ((run = 1; run <= runs; run++)); do
    out=$work/out/one_core; rm -rf "$out"; mkdir -p "$out"
    timed "$out/.times" taskset -c 0 "$cli" --mode auto --threshold 20 --output "$out" "$data/set/$scaling_class"
    awk -v n="${#files[@]}" '{print $1 / n}' "$out/.times" >>"$results/one_core"
  done
  one=$(median <"$results/one_core")
  two=$(awk -v c="$scaling_class" '$1 == c && $2 == "ours" {print $4}' "$results/table")
  echo
  echo "one core against all ($scaling_class): $one s/img on one core, $two s/img on $(nproc); speed-up $(awk -v a="$one" -v b="$two" 'BEGIN {printf "%.2f", a / b}')"
fi

# ---- with a competing CPU-bound process ------------------------------------------------------
# The busy loop takes one core for the whole run: our threads and the baselines' one thread share
# the rest, so the figures show the lead per core rather than per machine.
busy_loop &
busy_pid=$!
measure_class "$scaling_class" "$results/busy_table"
stop_busy_loop
echo
echo "with a competing CPU-bound process ($scaling_class):"
print_table "$results/busy_table"

# ---- gathering a large folder tree ---------------------------------------------------------------
tree_files=$((smoke ? 500 : 50000))
tree=$work/tree
mkdir -p "$tree"
for ((folder = 0; folder < tree_files / 500; folder++)); do
  mkdir -p "$tree/album$folder/sub"
  (cd "$tree/album$folder" && for ((i = 0; i < 250; i++)); do : >"photo$i.jpg"; : >"sub/scan$i.png"; done)
done
: >"$results/find"
: >"$results/gather"
: >"$results/add_folder"
: >"$results/refresh_list"
timing=$build_dir/bench/vitrell-folder-timing
for ((run = 1; run <= runs; run++)); do
  start=$(date +%s.%N); find "$tree" >/dev/null; end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN {print b - a}' >>"$results/find"
  if [[ -x $timing ]] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x800x24" "$timing" "$tree" >"$results/timing.out"
    awk '$1 == "gather" {print $2}' "$results/timing.out" >>"$results/gather"
    awk '$1 == "add_folder" {print $2}' "$results/timing.out" >>"$results/add_folder"
    awk '$1 == "refresh_list" {print $2}' "$results/timing.out" >>"$results/refresh_list"
  fi
done
echo
find_s=$(median <"$results/find")
echo "folder tree of $tree_files files: find $find_s s"
if [[ -s $results/gather ]]; then
  gather_s=$(median <"$results/gather")
  add_s=$(median <"$results/add_folder")
  refresh_s=$(median <"$results/refresh_list")
  times_find() { awk -v a="$1" -v b="$find_s" 'BEGIN {printf "%.2f", a / b}'; }
  echo "gather_image_files $gather_s s (x$(times_find "$gather_s") find)"
  echo "add the folder to the window's list (gathering, list box refilled, redraw) $add_s s (x$(times_find "$add_s") find)"
  echo "refill the list box with all $tree_files rows $refresh_s s (x$(times_find "$refresh_s") find)"
fi
