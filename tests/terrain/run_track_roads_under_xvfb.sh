#!/usr/bin/env bash
# Every track of the content tool, drawn by the real program in a real X
# window from straight above a point of its route, at detail 7 and at
# detail 0: the painted road shows under the route at both (detail changes
# only the size of its textures). The screenshots stay in the folder's
# road-shots/ for a person to look at.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
probe="$3"
folder="$4"
make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
mkdir -p "$folder/road-shots"
shots="$(cd "$folder/road-shots" && pwd)"
unset SDL_VIDEODRIVER

# Colour as shares of its sum, in thousandths: the light map darkens the road
# but leaves its hue.
shares() { echo "$(($1 * 1000 / ($1 + $2 + $3 + 1))) $(($2 * 1000 / ($1 + $2 + $3 + 1)))"; }

tracks=0
for path in "$folder"/Data/Scenes/*_fwd.txt; do
  scene="Data/Scenes/$(basename "$path")"
  name=$(basename "$path" _fwd.txt)
  # The waypoints follow "GameLogic GameLogic", "Begin" and their count; one a third of the way round.
  count=$(awk '/^GameLogic /{found=NR} found && NR==found+2 {print $1; exit}' "$path")
  read -r x y z _ < <(awk -v n=$((count / 3)) '/^GameLogic /{found=NR} found && NR==found+3+n {print; exit}' "$path")
  # The road's picture, named in the TerraRoad block after its point count.
  texture=$(awk '/TerraRoad/{found=NR} found && NR==found+3 {print $2; exit}' "$path")
  read -r road_r road_g road_b < <("$probe" "$folder/Texture/$texture" mean)
  read -r want_r want_g < <(shares "$road_r" "$road_g" "$road_b")
  camera="$x,$(awk -v y="$y" 'BEGIN{print y + 40}'),$z,0,-89.9"
  for detail in 7 0; do
    shot="$shots/$name-detail$detail.png"
    xvfb-run -a -s "-screen 0 1024x768x24" "$game_binary" --game-dir "$folder" --no-dialogs \
      --scene "$scene" --camera "$camera" --detail "$detail" --frames 4 --screenshot "$shot" \
      > "$shots/$name-detail$detail.log" 2>&1 || { cat "$shots/$name-detail$detail.log"; fail "$name at detail $detail"; }
    ! grep -qE 'GFX type (TerraRoad|TerraDecal) not found' "$shots/$name-detail$detail.log" ||
      fail "$name: the road or decal type is missing"
    read -r r g b < <("$probe" "$shot" 0.5 0.5)
    read -r got_r got_g < <(shares "$r" "$g" "$b")
    echo "$name detail $detail: route pixel $r $g $b, road picture $road_r $road_g $road_b"
    [ $((r + g + b)) -gt 90 ] || fail "$name at detail $detail: the route is dark"
    [ $((got_r - want_r)) -lt 40 ] && [ $((want_r - got_r)) -lt 40 ] &&
      [ $((got_g - want_g)) -lt 40 ] && [ $((want_g - got_g)) -lt 40 ] ||
      fail "$name at detail $detail: the route does not show the road's colour"
  done
  tracks=$((tracks + 1))
done
[ "$tracks" -ge 6 ] || fail "only $tracks tracks found"
echo "the road shows on the route of all $tracks tracks at detail 7 and 0 (shots in $shots)"
