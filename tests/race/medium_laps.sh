#!/usr/bin/env bash
# The pace of every track of the content tool: a two-lap race against three
# Medium opponents, run by the real program without drawing, on each track in
# turn (forward and backward alternately). Every opponent's best lap (the
# flying one, unless the first went better) takes 25 to 45 s of race time.
# usage: medium_laps.sh GAME CONTENT_TOOL FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
folder="$3"

make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
# Track names are stored with byte 0xE0 for blanks; the option takes them typed.
mapfile -t tracks < <(LC_ALL=C sed -n 's/^Name="\(.*\)"\r\{0,1\}$/\1/p' "$folder/Data/TrackList.txt" |
  LC_ALL=C sed 's/\xe0/ /g')
[ "${#tracks[@]}" -ge 6 ] || fail "expected six or more tracks, got ${#tracks[@]}"
index=0
for track in "${tracks[@]}"; do
  direction=()
  [ $((index % 2)) -eq 1 ] && direction=(--backward)
  index=$((index + 1))
  output=$("$game_binary" --game-dir "$folder" --no-dialogs --race "$track" "${direction[@]}" \
    --laps 2 --opponents 3 --difficulty 1 --autopilot --no-render --fixed-dt 16 --seed 1 \
    2>/dev/null) || fail "the race on $track ${direction[*]} did not finish: $output"
  echo "== $track ${direction[*]}"
  echo "$output" | grep '^place='
  opponents=$(echo "$output" | grep '^place=' | grep -vc 'name="Player"' || true)
  [ "$opponents" -eq 3 ] || fail "$track: expected 3 opponents' standings, got $opponents"
  echo "$output" | grep '^place=' | grep -v 'name="Player"' | while read -r line; do
    best=$(echo "$line" | sed -E 's/.* best=([-0-9.]+) .*/\1/')
    awk -v b="$best" 'BEGIN { exit !(b >= 25 && b <= 45) }' ||
      fail "$track ${direction[*]}: a Medium lap outside 25 to 45 s: $line"
  done
done
echo "every track's Medium laps take 25 to 45 s"
