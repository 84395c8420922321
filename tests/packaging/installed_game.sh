#!/usr/bin/env bash
# The game installed into a prefix, its data made read-only, started from an
# unrelated folder as a desktop would: a new player races a quick race through
# the menus (keys sent under Xvfb) and everything the game writes lands in
# the XDG folders, made on first start, while the data stays as installed.
# usage: installed_game.sh BUILD_DIR PNG_PROBE WORK_DIR
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
build="$1"
probe="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work/elsewhere"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

data="$prefix/share/dunmarrow"
[ -x "$prefix/bin/dunmarrow" ] || fail "no game in bin"
[ -x "$prefix/bin/dunmarrow-content" ] || fail "no content tool in bin"
[ -s "$data/Data/TrackList.txt" ] || fail "no content in share/dunmarrow"
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/org.dunmarrow.Dunmarrow.png"
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "icon $size x $size"
done
[ -s "$prefix/share/applications/org.dunmarrow.Dunmarrow.desktop" ] || fail "no desktop entry"
[ -s "$prefix/share/metainfo/org.dunmarrow.Dunmarrow.metainfo.xml" ] || fail "no metainfo"

# Read-only as a system install is. Root writes anyway, so the data is also
# compared byte for byte afterwards.
chmod -R a-w "$data"
trap 'chmod -R u+w "$data" 2>/dev/null || true' EXIT
snapshot() { (cd "$data" && find . -printf '%p %s %m\n' | sort && find . -type f -exec md5sum {} + | sort); }
snapshot > "$work/data.before"

export HOME="$work/home"
export XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config" XDG_STATE_HOME="$work/xdg/state"
mkdir -p "$HOME"
unset SDL_VIDEODRIVER DUNMARROW_GAME_DIR

# A window rather than the first start's full screen, which also shows that
# reads look in the player's folders first.
mkdir -p "$XDG_CONFIG_HOME/dunmarrow"
play_in_window "$XDG_CONFIG_HOME/dunmarrow"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
# Runs inside the X server: starts the game, plays through the menus with the
# keyboard, races a few seconds, then ends the game as a desktop would.
set -euo pipefail
game="$1"
cd "$2"
"$game" --no-dialogs --seed 1 --screenshot shot.png &
pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
xdotool windowfocus --sync "$window" || true
# One key at a time, held for a while: the game takes one typed letter a frame,
# and frames are slow under the sanitizers and a software renderer.
step() {
  sleep "${2:-3}"
  for key in $1; do
    xdotool keydown "$key"
    sleep 0.3
    xdotool keyup "$key"
    sleep 0.3
  done
}
step space 5                    # leave the splash
step Return                     # Start
step Return                     # the first slot: a new player
step "t e s t e r" 2            # the player's name
step Return 1                   # confirmed
step Return                     # Quick Race
step "Up Up Return"             # from the first arrow round to Continue: this car
step "Up Up Return"             # and Race!: this track
sleep 25                        # loading, the countdown and some racing
kill -TERM "$pid"
wait "$pid"
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$work/drive.sh" "$prefix/bin/dunmarrow" "$work/elsewhere" ||
  fail "the installed game failed"

# The player's files, each in its XDG folder.
profile="$XDG_DATA_HOME/dunmarrow/Data/Profiles/Slot1"
[ -s "$profile" ] || fail "no profile in $XDG_DATA_HOME/dunmarrow"
[ "$(head -1 "$profile")" = "tester" ] || fail "the profile is not the new player's: $(head -1 "$profile")"
[ -s "$XDG_DATA_HOME/dunmarrow/Data/TopTen.txt" ] || fail "no TopTen.txt"
for ini in game.ini video.ini; do
  [ -s "$XDG_CONFIG_HOME/dunmarrow/$ini" ] || fail "no $ini in $XDG_CONFIG_HOME/dunmarrow"
done
grep -qx 'Log started' "$XDG_STATE_HOME/dunmarrow/Log.txt" || fail "no Log.txt in $XDG_STATE_HOME/dunmarrow"
grep -qx 'Log finished' "$XDG_STATE_HOME/dunmarrow/Log.txt" || fail "the game did not shut down normally"
snapshot > "$work/data.after"
diff "$work/data.before" "$work/data.after" >&2 || fail "the installed data changed"
[ ! -e "$HOME/.local" ] && [ ! -e "$HOME/.config" ] || fail "files outside the XDG folders given"

# The screenshot named on the command line lands where the game was started,
# showing the race: the player's blue car in the chase camera's view.
shot="$work/elsewhere/shot.png"
[ -s "$shot" ] || fail "no screenshot in the starting folder"
car=0
for fy in $(seq 0.40 0.02 0.70); do
  for fx in $(seq 0.40 0.02 0.60); do
    read -r r g b < <("$probe" "$shot" "$fx" "$fy")
    if [ "$b" -gt $((r + 50)) ] && [ "$b" -gt $((g + 20)) ]; then car=$((car + 1)); fi
  done
done
[ "$car" -ge 3 ] || fail "the race was not running at the end (car pixels: $car)"
[ "$(ls "$work/elsewhere")" = "shot.png" ] || fail "other files in the starting folder"
echo "installed game raced with a new player; saves, settings and log in the XDG folders"
