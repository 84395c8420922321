# Shell helpers for the tests that run the real program on a game folder.
# Source it: . "$(dirname "$0")/../support/game_folder.sh"

# make_game_folder FOLDER CONTENT_TOOL: a fresh copy of the test command's
# content folder, or, outside it, a folder made by the content tool.
make_game_folder() {
  local folder="$1" content_tool="$2"
  rm -rf "$folder"
  mkdir -p "$(dirname "$folder")"
  if [ -n "${DUNMARROW_GAME_DIR:-}" ] && [ -d "$DUNMARROW_GAME_DIR" ]; then
    cp -r "$DUNMARROW_GAME_DIR" "$folder"
  else
    "$content_tool" --out "$folder" --seed 1 >/dev/null
  fi
}

# play_in_window FOLDER: video settings for an 800 x 600 window.
play_in_window() {
  printf 'FullScreen=0\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=24\nMultiSampleType=0\nBrightness=100\n' \
    > "$1/video.ini"
}

# with_xvfb "SERVER ARGS" COMMAND...: COMMAND under an Xvfb of its own.
support_folder="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
with_xvfb() {
  "$support_folder/with_xvfb.sh" "$@"
}

fail() { echo "FAIL: $*" >&2; exit 1; }
