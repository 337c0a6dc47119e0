#!/usr/bin/env bash
# Runs the Windows build under Wine: every test suite of build-win/ (window tests on an Xvfb
# screen), a command-line run of the unpacked portable zip over real images in a folder named with
# Chinese characters and spaces, compared pixel for pixel with the Linux build's results, and a silent install of the
# installer whose window is started, closed through its close handler and leaves its settings.
# Usage: scripts/windows/run-tests.sh   (after scripts/build.sh, and scripts/build-windows.sh with
# -DVITRELL_BUILD_TESTS=ON)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko download prompts on a new prefix
work=$(mktemp -d)
display_file=$work/display

cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -z ${xvfb_pid:-} ]] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

log() { printf '[windows-tests] %s\n' "$*" >&2; }

# The Windows name of a Unix path, through the Z: drive that Wine maps to the root in every prefix
# it makes. Worked out here rather than by winepath, which would be one more Wine start that can
# fail silently.
windows_path() { local path=${1//\//\\}; printf 'Z:%s' "$path"; }

# WxH+X+Y of the program's window on the display named in the file $1, or nothing yet.
window_placement() {
  DISPLAY=:$(cat "$1") xwininfo -root -tree | grep '"Vitrell' | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -n1 || true
}

# A free display of its own; Wine's services start with their output away from ctest's pipes
# (else ctest waits for them to close the pipe after every test).
start_display() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  while [[ ! -s $display_file ]]; do sleep 0.1; done
  export DISPLAY=:$(cat "$display_file")
}

start_wine() {
  wineserver -k 2>/dev/null || true  # a server left by an earlier run would keep its old display
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
  # A program that crashes prints its backtrace and ends, instead of waiting on a crash dialog
  # that nobody will close.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' build-win/CMakeCache.txt)
start_display 1920x1080x24
start_wine

log "test suites"
ctest --test-dir build-win --output-on-failure -j"$(($(nproc) * 2))"

log "command line of the portable zip on a folder named with Chinese characters and spaces"
images="$work/产品 图片 folder"
mkdir -p "$images"
convert -size 320x200 xc:white -fill '#c02020' -draw 'circle 160,100 160,40' "$images/红色 圆.png"
convert -size 300x240 xc:black -fill '#20a040' -draw 'rectangle 60,50 240,190' -quality 92 "$images/绿 方块.jpg"
convert -size 256x256 xc:'#3366cc' -fill white -draw 'circle 128,128 128,40' "$images/blue disc.bmp"
convert -size 200x160 xc:white -fill '#806020' -draw 'ellipse 100,80 60,40 0,360' -compress lzw "$images/棕色.tif"
# The portable zip, unpacked under such a name too, runs as it is.
mkdir -p "$work/便携 版"
unzip -q "dist/vitrell-$version-win64.zip" -d "$work/便携 版"
# With the defaults and with every refinement of the matte, both programs write the same pixels.
option_sets=("" "--edges soft --holes --uneven")
for i in "${!option_sets[@]}"; do
  read -ra options <<<"${option_sets[$i]}"
  build/src/vitrell-cli "${options[@]}" --output "$work/linux$i" "$images" >/dev/null
  scripts/windows/wine-run "$work/便携 版/vitrell-$version-win64/vitrell-cli.exe" "${options[@]}" \
    --output "$(windows_path "$work/windows$i")" "$(windows_path "$images")" >"$work/cli.out"
  grep -q "失败 0" "$work/cli.out" || { cat "$work/cli.out"; exit 1; }
  for result in "$work/linux$i"/*; do
    name=$(basename "$result")
    differing=$(compare -metric AE "$result" "$work/windows$i/$name" null: 2>&1 || true)
    [[ $differing == 0 ]] || { log "$name (${option_sets[$i]:-defaults}): $differing pixels differ from the Linux result"; exit 1; }
  done
  log "$(ls "$work/linux$i" | wc -l) results (${option_sets[$i]:-defaults}) equal to the Linux build's, pixel for pixel"
done

log "silent install, window start and close"
wine "dist/vitrell-$version-win64-setup.exe" /S
local_app_data=$(scripts/windows/wine-run cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')
installed=$(scripts/windows/wine-run winepath.exe -u "$local_app_data")/Programs/Vitrell
[[ -x $installed/vitrell.exe && -f $installed/lib/tk8.6/tk.tcl ]] || { log "nothing installed in $installed"; exit 1; }
rm -f "$installed/transparent_batch_v1_config.json"
wine "$installed/vitrell.exe" &
window_pid=$!
for _ in $(seq 100); do
  xwininfo -root -tree | grep -q '"Vitrell' && break
  sleep 0.2
done
xwininfo -root -tree | grep -q '"Vitrell' || { log "the window did not open"; exit 1; }
wine taskkill /im vitrell.exe >/dev/null 2>&1  # WM_CLOSE, as the window's close button sends
wait "$window_pid"
[[ -s $installed/transparent_batch_v1_config.json ]] || { log "closing wrote no settings file"; exit 1; }

# The whole window, log panel included, on a laptop screen and on a 150 % desktop screen.
for screen in 1366x768@96 1920x1080@144; do
  size=${screen%@*} dpi=${screen#*@}
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  rm -f "$installed/transparent_batch_v1_config.json"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$work/small" >/dev/null 2>&1 &
  small_pid=$!
  while [[ ! -s $work/small ]]; do sleep 0.1; done
  # Wine's desktop takes the screen size of the display it started on.
  DISPLAY=:$(cat "$work/small") start_wine
  DISPLAY=:$(cat "$work/small") wine "$installed/vitrell.exe" &
  window_pid=$!
  for _ in $(seq 100); do
    [[ -n $(window_placement "$work/small") ]] && break
    sleep 0.2
  done
  sleep 2  # the size rules run once the window is shown
  placement=$(window_placement "$work/small")
  DISPLAY=:$(cat "$work/small") import -window root "$work/window-$dpi.png" 2>/dev/null || true
  DISPLAY=:$(cat "$work/small") wine taskkill /im vitrell.exe >/dev/null 2>&1
  wait "$window_pid" || true
  kill "$small_pid"; rm -f "$work/small"
  read -r width height x y <<<"$(tr 'x+' '  ' <<<"$placement")"
  if [[ -z $placement ]] || ((y + height > ${size#*x} || x + width > ${size%x*})); then
    log "at $dpi dpi on $size the window ($placement) does not fit"; exit 1
  fi
  log "at $dpi dpi on $size the window is ${width}x${height} at +$x+$y, all of it on the screen"
done
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
start_wine
[[ -z ${VITRELL_SCREENSHOTS:-} ]] || cp "$work"/window-*.png "$VITRELL_SCREENSHOTS"/
wine "$installed/uninstall.exe" /S
for _ in $(seq 50); do [[ -e $installed/vitrell.exe ]] || break; sleep 0.2; done
[[ ! -e $installed/vitrell.exe ]] || { log "the uninstaller left the program"; exit 1; }
log "installed, started, closed with its settings written, uninstalled"
