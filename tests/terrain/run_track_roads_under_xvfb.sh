#!/usr/bin/env bash
# Every track of the content tool, drawn by the real program in a real X
# window from straight above:
# - a decal on or by its road (a turn arrow where there is one) and a point
#   of its route beside it, at detail 7 and at detail 0: the painted road
#   shows under the route at both (detail changes only the size of its
#   textures);
# - its tallest standing object at detail 7: the ground beside it, away from
#   the light, lies in its baked shadow, darker than the ground on the lit side.
# The screenshots stay in the folder's road-shots/ for a person to look at.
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
calc() { awk "BEGIN { printf \"%.5f\", $1 }"; }

# draw NAME SCENE CAMERA DETAIL: one screenshot, NAME.png in the shots folder.
draw() {
  local log="$shots/$1.log"
  with_xvfb "-screen 0 1024x768x24" "$game_binary" --game-dir "$folder" --no-dialogs \
    --scene "$2" --camera "$3" --detail "$4" --frames 4 --screenshot "$shots/$1.png" \
    > "$log" 2>&1 || { cat "$log"; fail "$1"; }
  ! grep -qE 'GFX type (TerraRoad|TerraDecal|TerraGlobalShadow|TerraProjShadow) not found' "$log" ||
    fail "$1: a terrain companion type is missing"
}

# Standing objects as "height x y z", tallest first: mesh records of the
# object section (the sky comes with the race's controllers) without a loose
# body (those cast no baked shadow), the start line left out.
standing() {
  awk '
    function flush() { if (name != "" && name != "st_line" && !loose) print h, x, y, z; name = "" }
    /^SceneControllers$/ || /^GameLogic / { flush(); exit }
    /^EMD / { flush(); name = $2; line = 0; loose = 0; physics = 0; next }
    name == "" { next }
    { ++line }
    line == 5 { x = $1; y = $2; z = $3 }
    line == 6 { h = $1 }
    /^TokamakPhysics/ { physics = 1; last = ""; next }
    physics && /^End/ { loose = (last == 1); physics = 0; next }
    physics { last = $1 }
    /^[A-Z][A-Za-z]* / && !/^EMD / { flush() }
    END { flush() }' "$1" | sort -g -r
}

tracks=0
for path in "$folder"/Data/Scenes/*_fwd.txt; do
  scene="Data/Scenes/$(basename "$path")"
  name=$(basename "$path" _fwd.txt)
  # The waypoints follow "GameLogic GameLogic", "Begin" and their count, one
  # "x y z ..." a line; the decals follow "TerraDecal", "Begin" and theirs.
  # The decal nearest to the route (a turn arrow where there is one), and a
  # point of the route 10 units from it along the waypoints' line, clear of it.
  read -r ax az x y z < <(awk '
    /^GameLogic /{logic=NR} logic && NR==logic+2 {n=$1}
    logic && NR>logic+2 && NR<=logic+2+n {k=NR-logic-3; wx[k]=$1; wy[k]=$2; wz[k]=$3}
    /^TerraDecal/{decals=NR} decals && NR>decals+2 && NF==6 {m++; dx[m]=$1; dz[m]=$2; arrow[m]=($6 ~ /^arrow/)}
    END {
      for (j = 1; j <= m; ++j) {
        for (k = 0; k < n; ++k) {
          k2 = (k + 1) % n; ux = wx[k2] - wx[k]; uz = wz[k2] - wz[k]; len = sqrt(ux * ux + uz * uz)
          if (len == 0) continue
          ux /= len; uz /= len
          t = (dx[j] - wx[k]) * ux + (dz[j] - wz[k]) * uz
          if (t < 0) t = 0; if (t > len) t = len
          fx = wx[k] + ux * t; fz = wz[k] + uz * t
          d = sqrt((dx[j] - fx) ^ 2 + (dz[j] - fz) ^ 2) - (arrow[j] ? 1000 : 0)
          if (best == "" || d < best) {
            best = d; bx = dx[j]; bz = dz[j]; px = fx + 10 * ux; pz = fz + 10 * uz; py = wy[k]
          }
        }
      }
      if (best != "") print bx, bz, px, py, pz
    }' "$path") || fail "$name: no decal on the terrain"
  # The road's picture, named in the TerraRoad block after its point count.
  texture=$(awk '/TerraRoad/{found=NR} found && NR==found+3 {print $2; exit}' "$path")
  read -r road_r road_g road_b < <("$probe" "$folder/Texture/$texture" mean)
  read -r want_r want_g < <(shares "$road_r" "$road_g" "$road_b")
  # Straight down from 40 above the decal; the route point's place on the screen.
  camera="$ax,$(calc "$y + 40"),$az,0,-89.9"
  route_x=$(calc "0.5 + 0.5 * 1.96261 * ($x - $ax) / 40")
  route_y=$(calc "0.5 - 0.5 * 2.47508 * ($z - $az) / 40")
  rm -f "$folder/Texture/TerraLayers/ShQuad0.bmp"
  for detail in 7 0; do
    shot="$name-detail$detail"
    draw "$shot" "$scene" "$camera" "$detail"
    read -r r g b < <("$probe" "$shots/$shot.png" "$route_x" "$route_y")
    read -r got_r got_g < <(shares "$r" "$g" "$b")
    echo "$name detail $detail: route pixel $r $g $b, road picture $road_r $road_g $road_b"
    [ $((r + g + b)) -gt 90 ] || fail "$name at detail $detail: the route is dark"
    [ $((got_r - want_r)) -lt 40 ] && [ $((want_r - got_r)) -lt 40 ] &&
      [ $((got_g - want_g)) -lt 40 ] && [ $((want_g - got_g)) -lt 40 ] ||
      fail "$name at detail $detail: the route does not show the road's colour"
  done

  # The baked picture of the whole ground (one quad, a cell wider and deeper
  # than the terrain, +z at the top) tells where each shadow fell.
  baked="$folder/Texture/TerraLayers/ShQuad0.bmp"
  [ -f "$baked" ] || fail "$name: no baked shadow picture was written"
  read -r width depth < <(awk '/^Terra /{found=NR} found && NR==found+9 {print $1, $2; exit}' "$path")
  cells=$(awk '/^Terra /{found=NR} found && NR==found+10 {print $1; exit}' "$path")
  span_x=$(calc "$width + $width / ($cells - 1)")
  span_z=$(calc "$depth + $depth / ($cells - 1)")
  found=""
  while read -r h cx cy cz; do
    # The far tip of the object's shadow, away from the light (+x, +z), then
    # a step back into it: ground in shadow beside the object. Its mirror
    # through the object's centre is ground on the lit side.
    u=$(calc "($cx + $width / 2) / $span_x")
    v=$(calc "($depth / 2 - $cz) / $span_z")
    # Within one height of the centre: near neighbours cast shadows of their own.
    ru=$(calc "$h / $span_x")
    rv=$(calc "$h / $span_z")
    tip=$("$probe" "$baked" reach "$(calc "$u - $ru")" "$(calc "$v - $rv")" \
      "$(calc "$u + $ru")" "$(calc "$v + $rv")" 1 -1) || continue
    read -r tu tv <<< "$tip"
    sx=$(calc "$tu * $span_x - $width / 2 - 2")
    sz=$(calc "$depth / 2 - $tv * $span_z - 2")
    # A tip off the diagonal is a neighbour's shadow run into this one.
    awk -v dx="$(calc "$sx - $cx")" -v dz="$(calc "$sz - $cz")" \
      'BEGIN { exit !(dx > 0 && dz > 0 && dx < 2 * dz && dz < 2 * dx) }' || continue
    lx=$(calc "2 * $cx - $sx")
    lz=$(calc "2 * $cz - $sz")
    read -r dark _ < <("$probe" "$baked" "$(calc "($sx + $width / 2) / $span_x")" \
      "$(calc "($depth / 2 - $sz) / $span_z")")
    read -r lit _ < <("$probe" "$baked" "$(calc "($lx + $width / 2) / $span_x")" \
      "$(calc "($depth / 2 - $lz) / $span_z")")
    # Another object or its shadow on the lit side would spoil the comparison;
    # a shadow's soft edge (a tree's crown) is not dark enough for the 0.6 below.
    [ "$dark" -lt 100 ] && [ "$lit" -ge 200 ] || continue
    found="$h $cx $cy $cz $sx $sz $lx $lz $dark $lit"
    break
  done < <(standing "$path" | head -8)
  [ -n "$found" ] || fail "$name: no standing object with a clear lit side casts a baked shadow"
  read -r h cx cy cz sx sz lx lz dark lit <<< "$found"
  # Straight down from well above the object; its centre is half its height up.
  eye=$(calc "$cy + 2.5 * $h + 60")
  ground=$(calc "$cy - $h / 2")
  shot="$name-shadow-detail7"
  draw "$shot" "$scene" "$cx,$eye,$cz,0,-89.9" 7
  screen() { echo "$(calc "0.5 + 0.5 * 1.96261 * ($1 - $cx) / ($eye - $ground)") $(calc "0.5 - 0.5 * 2.47508 * ($2 - $cz) / ($eye - $ground)")"; }
  shadow_at=$(screen "$sx" "$sz")
  lit_at=$(screen "$lx" "$lz")
  read -r sr sg sb < <("$probe" "$shots/$shot.png" $shadow_at)
  read -r lr lg lb < <("$probe" "$shots/$shot.png" $lit_at)
  echo "$name: object $h high at $cx $cz; shadow side $sr $sg $sb at $shadow_at, lit side $lr $lg $lb at $lit_at; baked $dark against $lit"
  [ $((lr + lg + lb)) -gt 60 ] || fail "$name: the lit side of the object is dark"
  [ $(((sr + sg + sb) * 10)) -lt $(((lr + lg + lb) * 6)) ] ||
    fail "$name: the ground beside the object is not darkened by its baked shadow"
  tracks=$((tracks + 1))
done
[ "$tracks" -ge 6 ] || fail "only $tracks tracks found"
echo "the road shows on the route of all $tracks tracks at detail 7 and 0, and every track's" \
  "tallest object darkens the ground beside it (shots in $shots)"
