#!/usr/bin/env bash
# A track of the content tool, drawn by the real program in a real X window
# from above its first waypoint: blended ground everywhere the camera looks.
set -euo pipefail
game_binary="$1"
content_tool="$2"
probe="$3"
folder="$4"
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
if [ -n "${DUNMARROW_GAME_DIR:-}" ] && [ -d "$DUNMARROW_GAME_DIR" ]; then
  cp -r "$DUNMARROW_GAME_DIR" "$folder"
else
  "$content_tool" --out "$folder" --seed 1 >/dev/null
fi
printf 'FullScreen=0\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n' \
  > "$folder/video.ini"
scene=Data/Scenes/countryside1_fwd.txt
# The first waypoint: the line after "GameLogic GameLogic", "Begin" and the count.
read -r x y z _ < <(awk '/^GameLogic /{found=NR} found && NR==found+3 {print; exit}' "$folder/$scene")
camera="$x,$(awk -v y="$y" 'BEGIN{print y + 25}'),$z,-60,-25"
echo "camera $camera"

unset SDL_VIDEODRIVER
xvfb-run -a -s "-screen 0 1024x768x24" "$game_binary" --game-dir "$folder" --no-dialogs \
  --scene "$scene" --camera "$camera" --frames 5 --screenshot shot.png

fail() { echo "FAIL: $*" >&2; exit 1; }
for point in "0.5 0.9" "0.1 0.7" "0.9 0.7" "0.5 0.5"; do
  read -r r g b < <("$probe" "$folder/shot.png" $point)
  echo "ground at $point: $r $g $b"
  [ $((r + g + b)) -gt 60 ] || fail "no ground drawn at $point"
done
echo "the track's ground covers the view"
