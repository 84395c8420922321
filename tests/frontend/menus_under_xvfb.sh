#!/usr/bin/env bash
# A player's first minute in a real X window, with real X key presses: the
# window takes the 1024 x 768 of video.ini and carries an icon, a key leaves
# the splash, Esc opens the quit dialog and Enter on its focused "Yes" quits.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
folder="$2"
content_tool="$3"
make_game_folder "$folder" "$content_tool"
printf 'FullScreen=0\nWidth=1024\nHeigth=768\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n' \
  > "$folder/video.ini"
rm -f "$folder/Log.txt"

unset SDL_VIDEODRIVER
export game_binary folder
with_xvfb "-screen 0 1280x1024x24" bash -c '
  set -uo pipefail
  fail() { echo "FAIL: $*" >&2; kill "$game" 2>/dev/null; exit 1; }
  "$game_binary" --game-dir "$folder" --no-dialogs --frames 1000000 &
  game=$!
  for _ in $(seq 600); do
    grep -qs "Geometry was Loaded." "$folder/Log.txt" && break
    sleep 0.2
  done
  wid=$(xdotool search --onlyvisible --name "^Dunmarrow$" | head -1)
  [ -n "$wid" ] || fail "no game window"
  geometry=$(xdotool getwindowgeometry "$wid")
  grep -q "Geometry: 1024x768" <<<"$geometry" || fail "window size: $geometry"
  xprop -id "$wid" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "no window icon"
  # Without a window manager the keys go to the window under the pointer.
  xdotool mousemove --window "$wid" 512 700
  sleep 3
  xdotool key space
  sleep 3
  xdotool key Escape
  sleep 3
  xdotool key Return
  for _ in $(seq 300); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$game" 2>/dev/null && fail "Enter on the quit dialog did not quit"
  wait "$game" || fail "the game exited with $?"
  echo "window 1024x768 with its icon; Enter on Yes quit the game"
'
