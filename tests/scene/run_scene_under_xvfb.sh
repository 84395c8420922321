#!/usr/bin/env bash
# The real program shows a scene of content meshes from --scene in a real X
# window, and the screenshot has them where the camera puts them.
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
game_binary="$1"
content_tool="$2"
probe="$3"
folder="$4"
make_game_folder "$folder" "$content_tool"
play_in_window "$folder"
mkdir -p "$folder/Data/Scenes"
cat > "$folder/Data/Scenes/Viewer.txt" <<'SCENE'
3
SceneObjects Begin
 EMD crate Begin 1 0 0 0 1 0 0 0 1  0 0 8  3 "crate.emd" End
 EMD barn Begin 1 0 0 0 1 0 0 0 1  -12 0 30  8 "barn.emd" End
End
SceneControllers Begin End
PostEffects Begin
 Fade Fade Begin 0 0 0 30 End
End
SCENE

unset SDL_VIDEODRIVER
with_xvfb "-screen 0 1024x768x24" "$game_binary" --game-dir "$folder" --no-dialogs \
  --scene Data/Scenes/Viewer.txt --camera 0,1.5,0,0,0 --frames 10 --screenshot shot.png

read -r r g b < <("$probe" "$folder/shot.png" 0.5 0.5)
echo "centre (the crate): $r $g $b"
[ $((r + g + b)) -gt 60 ] || fail "nothing drawn where the crate stands"
read -r r g b < <("$probe" "$folder/shot.png" 0.95 0.1)
echo "top right (nothing there): $r $g $b"
[ $((r + g + b)) -lt 10 ] || fail "something drawn where the scene is empty"
echo "the scene shows where the camera puts it"
