#!/usr/bin/env bash
# Runs the real program in a real X window for 60 frames and checks what a
# normal start and shutdown leave behind.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
folder="$2"
content_tool="$3"
make_game_folder "$folder" "$content_tool"
rm -f "$folder/game.ini" "$folder/video.ini" "$folder/Log.txt"

unset SDL_VIDEODRIVER
with_xvfb "-screen 0 1280x1024x24" \
  "$game_binary" --game-dir "$folder" --no-dialogs --frames 60 --screenshot out.png


expected_log=$(printf 'Log started\n\n\xd1reate D3D complete\nEnumerate Device List complete\nCreating D3DDevice successfull\n\nGeometry was Loaded.\n\n\nLog finished\n')
# A machine without a sound card says so in the log; the game runs on silent.
log=$(grep -avx 'No sound device: the game runs silent' "$folder/Log.txt")
[ "$log" = "$expected_log" ] || { cat -A "$folder/Log.txt" >&2; fail "Log.txt lines"; }
grep -qxE '[0-9]+' <(sed -n 3p "$folder/game.ini") || fail "game.ini detail level"
[ "$(head -2 "$folder/game.ini")" = "$(printf '100\n100')" ] || fail "game.ini volumes"
for key in FullScreen Width Heigth BitCount ZBuffer_Depth MultiSampleType Brightness; do
  grep -qE "^$key=[0-9]+$" "$folder/video.ini" || fail "video.ini $key"
done
[ "$(wc -l < "$folder/video.ini")" -eq 7 ] || fail "video.ini has 7 lines"
# PNG signature, then the IHDR width and height: the window as presented, which on
# a first start is full screen (the 1280 x 1024 screen) showing the 800 x 600 frame.
[ "$(od -An -tx1 -N8 "$folder/out.png" | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "PNG signature"
size=$(od -An -tx1 -j16 -N8 "$folder/out.png" | tr -d ' \n')
[ "$size" = "0000050000000400" ] || [ "$size" = "0000032000000258" ] || fail "PNG size $size"
echo "game ran 60 frames under Xvfb and shut down cleanly"
