#!/usr/bin/env bash
# The race's HUD as the real program draws it: a screenshot a few seconds into
# a race shows the needle off its rest, the four map dots and the place, laps
# and time texts; screenshots early and later in the countdown's step 3 show
# the number growing; one in step 4 shows no number.
# usage: race_hud_screenshot.sh GAME CONTENT_TOOL PNG_COUNT FOLDER
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
png_count="$3"
folder="$4"

make_game_folder "$folder" "$content_tool"
play_in_window "$folder"

# shot NAME FRAMES [OPTION...]: the last of FRAMES frames of a race with three
# opponents, 16 ms each.
shot() {
  "$game_binary" --game-dir "$folder" --no-dialogs --race "Countryside 1" --laps 1 \
    --opponents 3 --autopilot --fixed-dt 16 --seed 1 --frames "$2" "${@:3}" \
    --screenshot "$folder/$1.png" >/dev/null 2>&1 || fail "the race for $1 did not run"
  [ -s "$folder/$1.png" ] || fail "no screenshot $1.png"
}
# count NAME X0 Y0 X1 Y1 R G B TOLERANCE
count() { "$png_count" "$folder/$1.png" "${@:2}"; }
at_least() { [ "$1" -ge "$2" ] || fail "$3: $1 pixels, wanted at least $2"; }
at_most() { [ "$1" -le "$2" ] || fail "$3: $1 pixels, wanted at most $2"; }

# The countdown steps every 63 frames of 16 ms: 5 -> 4 at frame 64, 4 -> 3 at
# 127; frames 141 and 155 are 240 and 464 ms into step 3, both before its fade.
shot step4 100
shot step3_early 141
shot step3_later 155
shot racing 700
# Against Easy opponents the field has drawn apart on the map by this frame.
shot spread 1000 --difficulty 0

# The countdown number in the content's amber at the screen's centre (kept
# clear of the yellow stripes of the cars on the grid).
number="0.45 0.4 0.55 0.6 255 220 60 40"
none=$(count step4 $number)
early=$(count step3_early $number)
later=$(count step3_later $number)
echo "countdown number pixels: step 4 $none, step 3 early $early, later $later"
at_most "$none" 10 "a number during step 4"
at_least "$early" 30 "the number early in step 3"
at_least "$later" $((early * 2)) "the grown number later in step 3"

# The needle (its orange, not the dial's ring or ticks) within the dial: at
# rest during the countdown it points left, at speed it has turned right,
# near top speed almost level, where fewest of its pixels fall in the box.
needle="212 136 91 46"
left="0.045 0.83 0.1075 0.85"
right="0.1325 0.8 0.195 0.85"
rest_left=$(count step4 $left $needle)
rest_right=$(count step4 $right $needle)
race_left=$(count racing $left $needle)
race_right=$(count racing $right $needle)
echo "needle pixels: at rest $rest_left left, $rest_right right; racing $race_left left, $race_right right"
at_least "$rest_left" 60 "the resting needle"
at_most "$rest_right" 5 "the resting needle on the right"
at_least "$race_right" 40 "the racing needle"
at_most "$race_left" 5 "the racing needle on the left"

# The mini-map's four dots: player red, opponents blue, green and yellow. On
# the grid the player's dot covers the others. Ten seconds into the race the
# field is still close together, so opponents may sit under the player's dot or
# each other's; at least one must show apart in its own colour.
map="0.72 0.02 1.0 0.38"
shown=0
for dot in "player 255 48 32" "cpu1 48 128 255" "cpu2 64 208 64" "cpu3 240 208 32"; do
  set -- $dot
  n=$(count spread $map "$2" "$3" "$4" 30)
  grid=$(count step4 $map "$2" "$3" "$4" 30)
  echo "map dot $1: $n pixels racing, $grid on the grid"
  if [ "$1" = player ]; then
    at_least "$n" 8 "map dot $1"
  else
    at_most "$grid" 2 "map dot $1 under the player's on the grid"
    [ "$n" -lt 8 ] || shown=$((shown + 1))
  fi
done
at_least "$shown" 1 "opponents' map dots apart from the player's"

# Place (pale yellow) and the laps and time lines (near white) at the top
# left, against the same background just below them.
place=$(count racing 0.02 0.02 0.3 0.1 250 222 110 40)
texts=$(count racing 0.02 0.1 0.4 0.22 232 230 228 28)
below=$(count racing 0.02 0.24 0.4 0.36 232 230 228 28)
echo "text pixels: place $place, laps and time $texts (below them $below)"
at_least "$place" 100 "the place text"
at_least "$texts" 100 "the laps and time texts"
at_most "$below" $((texts / 4)) "text-coloured background below the texts"
echo "the HUD shows in the race's screenshots"
