#!/usr/bin/env bash
# Wine 8's wineserver crash, without the component: one process reads the
# system's handle table (NtQuerySystemInformation, class 16) in a loop while
# Wine processes start from the Unix side, as a test run starts its programs.
# A process started so has an empty handle table until its first thread is
# set up, and Wine 8's server walks such a table far past its end.
# In a throwaway copy of the lane's prefix, with a server of its own; the lane
# is chosen as for every script (QX_WINE, QX_ARCH):
#   QX_WINE=8 QX_ARCH=x64 bash tests/platform/system-handles-repro.sh [seconds]
# Prints how the server ended; exit 1 when it crashed.
set -uo pipefail
seconds="${1:-30}"
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" "system-handles-$$"
reader="$BUILD_DIR/bin/platform_system_handles_reader.exe"
[ -f "$reader" ] || { echo "no $reader: build first (scripts/build.sh)" >&2; exit 2; }

# Without a server the prefix's processes wait for ever: each is ended here.
end_prefix_processes() {
  local proc
  for proc in /proc/[0-9]*; do
    { tr '\0' '\n' <"$proc/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && kill -9 "${proc#/proc/}" 2>/dev/null
  done
  return 0
}
trap 'wineserver -k >/dev/null 2>&1; end_prefix_processes; rm -rf "$WINEPREFIX"' EXIT

server="$(qx_server_pid)"
wine "$reader" "$seconds" &
reader_pid=$!
started=0
while kill -0 "$reader_pid" 2>/dev/null && [ "$(qx_server_end "$server")" = running ]; do
  timeout 20 wine "$reader" child >/dev/null 2>&1
  started=$((started + 1))
done
# A reader whose server is gone never ends by itself.
for _ in $(seq 50); do kill -0 "$reader_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$reader_pid" 2>/dev/null && end_prefix_processes
wait "$reader_pid"
end="$(qx_server_end "$server")"
echo "repro: $started processes started from the Unix side; the server (pid $server): $end"
[[ "$end" == *"wineserver crashed"* ]] && exit 1
exit 0
