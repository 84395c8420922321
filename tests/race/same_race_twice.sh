#!/usr/bin/env bash
# The same race run twice by the real program with the same seed and fixed
# frames gives the same standings, laps and times, line for line.
# usage: same_race_twice.sh GAME CONTENT_TOOL FOLDER TRACK FRAMES
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
folder="$3"
track="$4"
frames="$5"

make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
race() {
  "$game_binary" --game-dir "$folder" --no-dialogs --race "$track" --laps 3 --opponents 3 \
    --difficulty 1 --autopilot --no-render --fixed-dt 16 --seed 1 --frames "$frames" 2>/dev/null |
    grep '^place=' || true
}
first=$(race)
second=$(race)
echo "$first"
[ "$(echo "$first" | grep -c '^place=')" -eq 4 ] || fail "expected 4 standings lines, got: $first"
[ "$first" = "$second" ] || fail "the second run differs:
$second"
echo "both runs gave the same standings"
