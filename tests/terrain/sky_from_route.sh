#!/usr/bin/env bash
# Every track of the content tool, drawn by the real program from the point of
# its route nearest the edge of the land, looking level outward and, from high
# above, along the edge: the upper half of every view shows sky or ground, never
# the empty black beyond the far plane.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
probe="$3"
folder="$4"
make_game_folder "$folder" "$content_tool"
play_in_window "$folder"

for scene in "$folder"/Data/Scenes/*_fwd.txt; do
  scene="Data/Scenes/$(basename "$scene")"
  # The waypoint nearest an edge: the one with the largest |x| or |z|.
  read -r x y z < <(awk '/^GameLogic /{found=NR} found && NR==found+2 {n=$1}
    found && NR>found+2 && NR<=found+2+n {
      m = ($1 < 0 ? -$1 : $1); if (($3 < 0 ? -$3 : $3) > m) m = ($3 < 0 ? -$3 : $3)
      if (m > best) { best = m; line = $1 " " $2 " " $3 } }
    END {print line}' "$folder/$scene")
  outward=$(awk -v x="$x" -v z="$z" 'BEGIN { printf "%.1f", atan2(x, z) * 57.29578 }')
  along=$(awk -v a="$outward" 'BEGIN { printf "%.1f", a + 90 }')
  for view in "$x,$(awk -v y="$y" 'BEGIN{print y + 2}'),$z,$outward,0" \
              "$x,$(awk -v y="$y" 'BEGIN{print y + 70}'),$z,$along,0"; do
    "$game_binary" --game-dir "$folder" --no-dialogs --scene "$scene" --camera "$view" --frames 3 \
      --screenshot "$folder/shot.png" >/dev/null 2>&1 || fail "$scene from $view did not draw"
    # Clear of the HUD's text (top left) and mini-map (top right); the darkest
    # shaded tree is far brighter than the empty clear colour.
    for point in "0.5 0.05" "0.3 0.3" "0.5 0.45" "0.6 0.2" "0.45 0.35"; do
      read -r r g b < <("$probe" "$folder/shot.png" $point)
      [ $((r + g + b)) -gt 20 ] || fail "$scene from $view: black at $point ($r $g $b)"
    done
    echo "$scene from $view: sky or ground everywhere"
  done
done
