#!/usr/bin/env bash
# A race drawn by the real program in a real X window: after the countdown and
# a few seconds of racing, the chase camera shows the player's car on the
# terrain. The player drives the first car of the list, painted blue; the
# content tracks have no blue ground, so blue near the middle of the picture
# is the car.
# usage: race_screenshot_under_xvfb.sh GAME CONTENT_TOOL PNG_PROBE FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
probe="$3"
folder="$4"
make_game_folder "$folder" "$content_tool"
play_in_window "$folder"

unset SDL_VIDEODRIVER
# 312 frames of countdown, then a few frames of racing: the four cars at the
# start, before any bonus can be taken (a Ghost Car would blink the car).
with_xvfb "-screen 0 1024x768x24" "$game_binary" --game-dir "$folder" --no-dialogs \
  --race "Countryside 1" --laps 1 --opponents 3 --difficulty 1 --autopilot --detail 5 \
  --fixed-dt 16 --seed 1 --frames 330 --screenshot shot.png >"$folder/standings.txt"
[ -s "$folder/shot.png" ] || fail "no screenshot"

# The car: blue pixels in the middle of the picture, where the camera aims.
car=0
for fy in $(seq 0.40 0.01 0.60); do
  for fx in $(seq 0.42 0.01 0.58); do
    read -r r g b < <("$probe" "$folder/shot.png" "$fx" "$fy")
    if [ "$b" -gt $((r + 50)) ] && [ "$b" -gt $((g + 20)) ]; then car=$((car + 1)); fi
  done
done
echo "car pixels near the middle: $car"
[ "$car" -ge 3 ] || fail "no car in the middle of the chase camera's view"

# The terrain around it: the picture's lower corners show lit ground.
for point in "0.1 0.9" "0.9 0.9"; do
  read -r r g b < <("$probe" "$folder/shot.png" $point)
  echo "ground at $point: $r $g $b"
  [ $((r + g + b)) -gt 60 ] || fail "no ground drawn at $point"
done
echo "the chase camera shows the player's car on the terrain"
