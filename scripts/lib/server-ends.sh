# Sourced: where a wineserver started by lib/start-wine-services.sh leaves
# how it ended, and the helpers that find a prefix's server.

# The folder of the records, one file per server, named by its process id.
qx_server_ends() { echo "${TMPDIR:-/tmp}/qx-wineserver-ends-$(id -u)"; }

# The first child process of a process.
qx_child_of() {
  local children
  children="$(cat "/proc/$1/task/$1/children" 2>/dev/null)" || return 0
  echo "${children%% *}"
}

# The wineserver of $WINEPREFIX: the process whose working folder is the
# server folder that Wine names after the prefix's device and inode.
qx_server_pid() {
  local want proc comm
  want="server-$(stat -Lc '%d %i' "$WINEPREFIX" 2>/dev/null | awk '{ printf "%x-%x", $1, $2 }')"
  for proc in /proc/[0-9]*; do
    { read -r comm <"$proc/comm"; } 2>/dev/null || continue
    [[ "$comm" == wineserver* ]] || continue
    [ "$(basename "$(readlink "$proc/cwd" 2>/dev/null)")" = "$want" ] && { echo "${proc#/proc/}"; return 0; }
  done
  return 0
}

# The record of the server with this process id: "running", then "signal N"
# or "exit N" (with ", wineserver crashed" when the server said so); nothing
# for a server that no parent watches (one that a client started itself).
qx_server_end() { cat "$(qx_server_ends)/$1" 2>/dev/null | head -1; }
