#!/usr/bin/env bash
# The real program on content a modder or a crash has made hostile: each case
# must end by itself (the test's timeout catches a hang) and keep the player's
# data. usage: hostile_runs.sh GAME CONTENT_TOOL FOLDER CASE [ARG]
#   ai_names LIST        a race with "Data/AI Names.txt" holding LIST
#   car_value KEY=VALUE  a race with every car file's KEY set to VALUE, a value
#                        the game must warn about and replace
#   car_in_range KEY=VALUE
#                        the same with a value in range that leaves the cars
#                        unable to race: the race still ends, by its limit
#   topten_and_temporaries
#                        a shortened TrackList keeps the other tracks' times;
#                        stale save temporaries are removed at start-up
#   sigterm MODE         SIGTERM ends the menus, --race or --scene cleanly
#   validate_played      the validator passes a played folder and reports a
#                        missing mesh by the file that names it
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
folder="$3"
case_name="$4"
argument="${5:-}"

make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
race=(--game-dir "$folder" --no-dialogs --race "Countryside 1" --laps 1 --opponents 3
  --autopilot --no-render --fixed-dt 16 --seed 3)

# The standings of a race that ended by itself: one line per car.
expect_race_end() {
  local status=0 output
  output=$("$game_binary" "${race[@]}" 2>"$folder/stderr.txt") || status=$?
  echo "$output"
  [ "$status" -le 1 ] || fail "the race exited with $status"
  lines=$(echo "$output" | grep -c '^place=' || true)
  [ "$lines" -eq 4 ] || fail "expected 4 standings lines, got $lines"
}

pending_types="TerraRoad|TerraDecal|TerraGlobalShadow|TerraProjShadow"
# The validator's problems besides node types still to be built.
validate() {
  "$game_binary" --game-dir "$folder" --no-dialogs --validate-data 2>/dev/null |
    grep -vE "(Node|GFX) type ($pending_types) not found\. " || true
}

case "$case_name" in
ai_names)
  echo "$argument End" > "$folder/Data/AI Names.txt"
  expect_race_end
  ;;
car_value | car_in_range)
  key="${argument%%=*}"
  for car in "$folder"/Data/Cars/*; do
    # Only the key's first token: "Height=" also stands for the wheel.
    sed -i -E "0,/(^|[[:space:]])$key=[^[:space:]]*/s//\1$argument/" "$car"
    grep -qE "(^|[[:space:]])$argument([[:space:]]|\$)" "$car" || fail "$car has no $key value"
  done
  expect_race_end
  if [ "$case_name" = car_value ]; then
    grep -q "$key" "$folder/stderr.txt" || fail "nothing warned about $argument"
  fi
  ;;
topten_and_temporaries)
  # Times for every track, written by the game itself.
  "$game_binary" --game-dir "$folder" --no-dialogs --frames 20 --seed 1 2>/dev/null
  before="$folder/TopTen.before"
  cp "$folder/Data/TopTen.txt" "$before"
  grep -q '^Greece$' "$before" || fail "no table for Greece to keep"
  # The whole record: its name and the three lines after it.
  sed -i '/Name="Greece"/,+3d' "$folder/Data/TrackList.txt"
  for stale in game.ini.tmp video.ini.tmp Data/TopTen.txt.tmp Data/Profiles/Slot2.tmp; do
    mkdir -p "$(dirname "$folder/$stale")"
    echo "half a save" > "$folder/$stale"
  done
  echo "mine" > "$folder/Data/notes.tmp"
  "$game_binary" --game-dir "$folder" --no-dialogs --frames 20 --seed 2 2>/dev/null
  # Greece's table, name and ten pairs, comes back word for word.
  greece=$(grep -A 20 '^Greece$' "$before")
  grep -A 20 '^Greece$' "$folder/Data/TopTen.txt" | diff - <(echo "$greece") ||
    fail "the table of Greece changed"
  for stale in game.ini.tmp video.ini.tmp Data/TopTen.txt.tmp Data/Profiles/Slot2.tmp; do
    [ ! -e "$folder/$stale" ] || fail "$stale was left behind"
  done
  [ -f "$folder/Data/notes.tmp" ] || fail "a file the game did not write was removed"
  ;;
sigterm)
  case "$argument" in
  menus) args=(--game-dir "$folder" --no-dialogs --fixed-dt 16) ;;
  race) args=("${race[@]}" --laps 99) ;;
  scene) args=(--game-dir "$folder" --no-dialogs --scene "Data/Scenes/$(ls "$folder/Data/Scenes" | head -n 1)") ;;
  *) fail "unknown mode $argument" ;;
  esac
  rm -f "$folder/game.ini" "$folder/Log.txt"
  "$game_binary" "${args[@]}" >"$folder/stdout.txt" 2>/dev/null &
  pid=$!
  # Once the device is up the game is in its frames (or loading its first).
  for _ in $(seq 300); do
    grep -qs "Creating D3DDevice" "$folder/Log.txt" && break
    sleep 1
  done
  sleep 5
  kill -TERM "$pid"
  status=0
  for _ in $(seq 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    fail "SIGTERM did not end $argument within a minute"
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 1 ] || fail "$argument ended with $status"
  [ -f "$folder/game.ini" ] || fail "$argument did not save game.ini on its way out"
  grep -q "Log finished" "$folder/Log.txt" || fail "$argument did not close its log"
  ;;
validate_played)
  "$game_binary" --game-dir "$folder" --no-dialogs --frames 20 --seed 1 2>/dev/null
  mkdir -p "$folder/Data/Profiles"
  printf 'rita\n1\n0\n1\n0\n4\n0\n3\n0\n-1\n1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n-1\n0\n0\n0\n0\n-1\n-1\n-1\n0\n0\n0\n0\n0\nBeemer\nMars\nEnd\nGreece\nEnd\nEnd\n' \
    > "$folder/Data/Profiles/Slot1"
  problems=$(validate | grep '^problem: ' || true)
  [ -z "$problems" ] || fail "a played folder has problems: $(echo "$problems" | head -n 5)"
  car=$(ls "$folder/Data/Cars" | head -n 1)
  # The wheel mesh is the token before the second Height=.
  wheel=$(tr -s ' \t\r' '\n\n\n' < "$folder/Data/Cars/$car" |
    awk '/^Height=/ { if (++seen == 2) { print previous; exit } } { previous = $0 }')
  [ -f "$folder/Meshes/Cars/$wheel" ] || fail "no wheel mesh \"$wheel\" found for $car"
  rm "$folder/Meshes/Cars/$wheel"
  output=$(validate)
  echo "$output" | grep -q "^problem: Meshes/Cars/$wheel: is missing; the car .* names it$" ||
    fail "the missing wheel mesh was not reported: $(echo "$output" | tail -n 5)"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "$case_name $argument: ok"
