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

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
# Runs inside the X server: starts the game, plays through the menus with the
# keyboard, races a few seconds, then ends the game as a desktop would. Frames
# are slow under the sanitizers and a software renderer on a busy machine, so
# the script waits on what the game writes wherever it can.
set -euo pipefail
game="$1"
cd "$2"
pace="$3"  # seconds between the screens
log="$XDG_STATE_HOME/dunmarrow/Log.txt"
profile="$XDG_DATA_HOME/dunmarrow/Data/Profiles/Slot1"
"$game" --no-dialogs --seed 1 --screenshot shot.png &
pid=$!
# wait_for WHAT SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
  local what="$1" seconds="$2"
  shift 2
  for _ in $(seq $((seconds * 2))); do
    if "$@"; then return 0; fi
    kill -0 "$pid" 2>/dev/null || { echo "the game ended early" >&2; exit 1; }
    sleep 0.5
  done
  echo "timed out waiting for $what; shot.png shows the game then" >&2
  kill -TERM "$pid"
  wait "$pid" || true
  exit 3
}
# One key at a time, each down and up for a while: the game takes one typed
# letter a frame, and a frame can take most of a second here.
hold=$(awk -v pace="$pace" 'BEGIN { print pace / 5 }')
keys() {
  sleep "$1"
  shift
  for key in "$@"; do
    xdotool keydown "$key"
    sleep "$hold"
    xdotool keyup "$key"
    sleep "$hold"
  done
}
window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$pid" | head -1)
xdotool windowfocus --sync "$window" || true
xdotool mousemove 1023 767          # the pointer off the window: keys alone choose
wait_for "the front end" 180 grep -qx 'Geometry was Loaded.' "$log"
keys "$pace" space                  # leave the splash
keys "$pace" Return                 # Start
keys "$pace" Return                 # the first slot: a new player
keys "$pace" t e s t e r Return     # the player's name, confirmed
wait_for "the new profile" 60 test -s "$profile"
keys "$pace" Return                 # Quick Race
keys "$pace" Up Up Return           # from the first arrow round to Continue: this car
keys "$pace" Up Up Return           # and Race!: this track
sleep 40                            # loading, the countdown and some racing
kill -TERM "$pid"
wait "$pid"
DRIVE
chmod +x "$work/drive.sh"
# The screenshot named on the command line lands where the game was started;
# a race shows the player's blue car in the chase camera's view.
race_shown() {
  local shot="$work/elsewhere/shot.png" car=0 r g b
  [ -s "$shot" ] || return 1
  for fy in $(seq 0.40 0.02 0.70); do
    for fx in $(seq 0.40 0.02 0.60); do
      read -r r g b < <("$probe" "$shot" "$fx" "$fy")
      if [ "$b" -gt $((r + 50)) ] && [ "$b" -gt $((g + 20)) ]; then car=$((car + 1)); fi
    done
  done
  echo "car pixels: $car"
  [ "$car" -ge 3 ]
}

# On a busy machine a key can come before its screen is ready for it: a run
# that did not get through the menus to the race is played again, slower.
raced=""
for pace in 5 9 15; do
  rm -rf "$work/xdg" "$work/elsewhere"
  mkdir -p "$work/elsewhere" "$XDG_CONFIG_HOME/dunmarrow"
  # A window rather than the first start's full screen, which also shows that
  # reads look in the player's folders first.
  play_in_window "$XDG_CONFIG_HOME/dunmarrow"
  status=0
  with_xvfb "-screen 0 1024x768x24" "$work/drive.sh" "$prefix/bin/dunmarrow" \
    "$work/elsewhere" "$pace" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || fail "the installed game failed ($status)"
  if [ "$status" -eq 0 ] && race_shown; then
    raced=1
    break
  fi
  echo "the menus were not got through at $pace s a screen; again, slower" >&2
done
[ -n "$raced" ] || fail "no race reached through the menus"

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

[ "$(ls "$work/elsewhere")" = "shot.png" ] || fail "other files in the starting folder"
echo "installed game raced with a new player; saves, settings and log in the XDG folders"
