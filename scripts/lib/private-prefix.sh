# Sourced by scripts that must change the registry without touching the
# project's prefix: switches WINEPREFIX to a throwaway copy of it (registry
# files copied, everything else linked) with a persistent wineserver of its
# own; the copy and every process of it go when the sourcing script exits
# (qx_drop_private_prefix, for a script that sets a trap of its own).
#   source scripts/lib/private-prefix.sh NAME
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/copy-prefix.sh"
source "$(dirname "${BASH_SOURCE[0]}")/prefix-processes.sh"
BASE_PREFIX="$WINEPREFIX"
export WINEPREFIX="${BUILD_DIR:-$(dirname "$BASE_PREFIX")}/wineprefix-$1"

# A client of a server that crashed is no client of the one that -k ends.
qx_drop_private_prefix() {
  wineserver -k >/dev/null 2>&1
  qx_end_prefix_processes --exact "$WINEPREFIX" >/dev/null \
    || echo "private prefix: processes of $WINEPREFIX would not end: $(qx_prefix_processes --exact "$WINEPREFIX" | tr '\n' ' ')" >&2
  rm -rf "$WINEPREFIX"
}
wineserver -k >/dev/null 2>&1 || true
qx_copy_prefix "$BASE_PREFIX" "$WINEPREFIX" || exit 1
trap qx_drop_private_prefix EXIT
source "$(dirname "${BASH_SOURCE[0]}")/start-wine-services.sh"
