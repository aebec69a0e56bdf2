# Sourced by scripts that must change the registry without touching the
# project's prefix: switches WINEPREFIX to a throwaway copy of it (registry
# files copied, everything else linked) with a persistent wineserver of its
# own; the copy goes when the sourcing script exits.
#   source private-prefix.sh NAME
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
BASE_PREFIX="$WINEPREFIX"
export WINEPREFIX="${BUILD_DIR:-$(dirname "$BASE_PREFIX")}/wineprefix-$1"

wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -al "$BASE_PREFIX" "$WINEPREFIX" || { echo "no prefix at $BASE_PREFIX"; exit 1; }
for reg in system.reg user.reg userdef.reg; do
  rm -f "$WINEPREFIX/$reg"
  cp "$BASE_PREFIX/$reg" "$WINEPREFIX/$reg"
done
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/start-wine-services.sh"
