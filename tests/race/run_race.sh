#!/usr/bin/env bash
# One race run by the real program without drawing: the autopilot and three
# Medium opponents on a content track. Every car must finish its laps with a
# plausible best lap and few resets, and the program must exit 0.
# usage: run_race.sh GAME CONTENT_TOOL FOLDER TRACK LAPS [--backward]
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
folder="$3"
track="$4"
laps="$5"
shift 5

make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
status=0
output=$("$game_binary" --game-dir "$folder" --no-dialogs --race "$track" "$@" --laps "$laps" \
  --opponents 3 --difficulty 1 --autopilot --no-render --fixed-dt 16 --seed 1 2>/dev/null) ||
  status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "the race on $track exited with $status"

lines=$(echo "$output" | grep -c '^place=' || true)
[ "$lines" -eq 4 ] || fail "expected a standings line for each of the 4 cars, got $lines"
echo "$output" | grep '^place=' | while read -r line; do
  echo "$line" | grep -q " laps=$laps/$laps " || fail "a car did not complete its laps: $line"
  best=$(echo "$line" | sed -E 's/.* best=([-0-9.]+) .*/\1/')
  resets=$(echo "$line" | sed -E 's/.* resets=([0-9]+)$/\1/')
  # A lap of a content track is a few hundred units: well under a minute of race time.
  awk -v b="$best" 'BEGIN { exit !(b > 3 && b < 90) }' || fail "implausible best lap: $line"
  [ "$resets" -le $((3 * laps)) ] || fail "too many resets: $line"
done
places=$(echo "$output" | grep '^place=' | sed -E 's/^place=([0-9]).*/\1/' | sort | tr -d '\n')
[ "$places" = "1234" ] || fail "places are not 1 to 4: $places"
echo "race on $track ($*) finished by all four cars"
