#!/usr/bin/env bash
# The content folder, read through the game's own readers, has no problem.
# Scene records of node types the engine does not build yet are listed in
# PENDING_TYPES and set aside; every other problem fails the test. Each type
# leaves the list as the engine learns to read it.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
folder="$3"
PENDING_TYPES=""

make_game_folder "$folder" "$content_tool"
output=$("$game_binary" --game-dir "$folder" --no-dialogs --validate-data 2>/dev/null || true)
echo "$output" | tail -n 1

pending_pattern=$(echo "$PENDING_TYPES" | sed 's/ /|/g')
unexpected=$(echo "$output" | grep '^problem: ' |
  grep -vE "(Node|GFX) type ($pending_pattern) not found\. That may lead to crash editor\.( \([0-9]+ records skipped\))?$" || true)
if [ -n "$unexpected" ]; then
  echo "$unexpected" | head -n 20
  echo "FAIL: $(echo "$unexpected" | wc -l) problems besides the pending node types" >&2
  exit 1
fi
echo "$output" | tail -n 1 | grep -qE '^validated: [0-9]+ files, [0-9]+ problems$'
echo "no problems besides node types still to be built: $PENDING_TYPES"
