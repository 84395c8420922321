#!/usr/bin/env bash
# A track of the content tool, drawn by the real program in a real X window
# from above its first waypoint: blended ground everywhere the camera looks.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
probe="$3"
folder="$4"
make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
scene=Data/Scenes/countryside1_fwd.txt
# The first waypoint: the line after "GameLogic GameLogic", "Begin" and the count.
read -r x y z _ < <(awk '/^GameLogic /{found=NR} found && NR==found+3 {print; exit}' "$folder/$scene")
camera="$x,$(awk -v y="$y" 'BEGIN{print y + 25}'),$z,-60,-25"
echo "camera $camera"

unset SDL_VIDEODRIVER
with_xvfb "-screen 0 1024x768x24" "$game_binary" --game-dir "$folder" --no-dialogs \
  --scene "$scene" --camera "$camera" --frames 5 --screenshot shot.png

# Clear of the HUD the race scene carries (dial, bonus icon and meter at the bottom).
for point in "0.5 0.7" "0.1 0.7" "0.9 0.7" "0.5 0.5"; do
  read -r r g b < <("$probe" "$folder/shot.png" $point)
  echo "ground at $point: $r $g $b"
  [ $((r + g + b)) -gt 60 ] || fail "no ground drawn at $point"
done
echo "the track's ground covers the view"
