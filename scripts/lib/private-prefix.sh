# Sourced by scripts that must change the registry without touching the
# project's prefix: switches WINEPREFIX to a throwaway copy of it (registry
# files copied, everything else linked) with a persistent wineserver of its
# own; the copy goes when the sourcing script exits.
#   source scripts/lib/private-prefix.sh NAME
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/copy-prefix.sh"
BASE_PREFIX="$WINEPREFIX"
export WINEPREFIX="${BUILD_DIR:-$(dirname "$BASE_PREFIX")}/wineprefix-$1"

wineserver -k >/dev/null 2>&1 || true
qx_copy_prefix "$BASE_PREFIX" "$WINEPREFIX" || exit 1
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/start-wine-services.sh"
