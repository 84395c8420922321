#!/usr/bin/env bash
# The content folder, read through the game's own readers, has no problem.
set -euo pipefail
game_binary="$1"
content_tool="$2"
folder="$3"
rm -rf "$folder"
mkdir -p "$(dirname "$folder")"
if [ -n "${DUNMARROW_GAME_DIR:-}" ] && [ -d "$DUNMARROW_GAME_DIR" ]; then
  cp -r "$DUNMARROW_GAME_DIR" "$folder"
else
  "$content_tool" --out "$folder" --seed 1 >/dev/null
fi
output=$("$game_binary" --game-dir "$folder" --no-dialogs --validate-data)
echo "$output" | tail -n 5
echo "$output" | tail -n 1 | grep -qE '^validated: [0-9]+ files, 0 problems$'
