#!/usr/bin/env bash
# Runs a command under an Xvfb of its own and returns its status.
#   with_xvfb.sh "-screen 0 1024x768x24" command [args...]
# The server picks a free display itself (-displayfd): tests started side by
# side never both take the same number, as two `xvfb-run -a` can.
set -uo pipefail
server_args="$1"
shift
number_file=$(mktemp)
# shellcheck disable=SC2086  # the server's arguments are words on purpose
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$number_file" 2>"$number_file.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file" "$number_file.log"' EXIT
display=""
for _ in $(seq 300); do
  display=$(tr -dc 0-9 <"$number_file")
  [ -n "$display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "with_xvfb: Xvfb did not start" >&2
  cat "$number_file.log" >&2
  exit 1
fi
DISPLAY=":$display" "$@"
