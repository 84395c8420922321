#!/usr/bin/env bash
# The Debian package of a build: its control fields and dependencies, its file
# list, that apt would install it here, and the game unpacked from it starting
# at the splash with the player's files in the XDG folders.
# usage: debian_package.sh BUILD_DIR WORK_DIR
set -euo pipefail
. "$(dirname "$0")/../support/game_folder.sh"
build="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" ||
  { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/dunmarrow_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -s "${debs[0]}" ] || fail "no single dunmarrow_*.deb"
deb="${debs[0]}"
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1)"

[ "$(dpkg-deb -f "$deb" Package)" = "dunmarrow" ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Section)" = "games" ] || fail "section"
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for package in libsdl2-2.0-0 libopenal1 libepoxy0 libvorbisfile3 libbullet libgl1 libgl1-mesa-dri \
  libfreetype6 fonts-dejavu-core; do
  grep -q "$package" <<<"$depends" || fail "no dependency on $package"
done

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|/$||' >"$work/files"
for file in ./usr/bin/dunmarrow ./usr/bin/dunmarrow-content \
  ./usr/share/applications/org.dunmarrow.Dunmarrow.desktop \
  ./usr/share/metainfo/org.dunmarrow.Dunmarrow.metainfo.xml \
  ./usr/share/icons/hicolor/48x48/apps/org.dunmarrow.Dunmarrow.png \
  ./usr/share/icons/hicolor/256x256/apps/org.dunmarrow.Dunmarrow.png \
  ./usr/share/dunmarrow/Data/TrackList.txt ./usr/share/dunmarrow/Data/Profiles; do
  grep -qxF "$file" "$work/files" || fail "$file is not in the package"
done
outside=$(grep -v -e '^\./usr/' -e '^\./$' -e '^\./usr$' "$work/files" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
! grep -qiE '(^|/)(Log\.txt|game\.ini|video\.ini|TopTen\.txt|Slot[0-9])$' "$work/files" ||
  fail "the package ships a player's file"

# Every dependency is satisfiable: apt would install it on this machine.
apt-get install -s -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt would not install it"; }

# Unpacked without installing; the game finds its data beside itself.
root="$work/root"
dpkg-deb -x "$deb" "$root"
export HOME="$work/home" XDG_DATA_HOME="$work/xdg/data" XDG_CONFIG_HOME="$work/xdg/config" \
  XDG_STATE_HOME="$work/xdg/state"
mkdir -p "$HOME"
before=$(cd "$root" && find . | sort | md5sum)
unset SDL_VIDEODRIVER DUNMARROW_GAME_DIR
(cd "$HOME" && with_xvfb "-screen 0 1024x768x24" "$root/usr/bin/dunmarrow" --no-dialogs \
  --frames 30 --screenshot splash.png) || fail "the unpacked game failed"
grep -qx 'Geometry was Loaded.' "$XDG_STATE_HOME/dunmarrow/Log.txt" || fail "the front end did not load"
grep -qx 'Log finished' "$XDG_STATE_HOME/dunmarrow/Log.txt" || fail "no normal shutdown"
[ -s "$XDG_CONFIG_HOME/dunmarrow/game.ini" ] || fail "no game.ini in the XDG config folder"
[ -s "$HOME/splash.png" ] || fail "no picture of the splash"
[ "$(cd "$root" && find . | sort | md5sum)" = "$before" ] || fail "the game wrote into its installed files"
echo "the packaged game starts at its splash"
