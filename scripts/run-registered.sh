#!/usr/bin/env bash
# Registers QxFVCallback.dll in the project's own Wine prefix with the real
# regsvr32 and runs the host tool on the transform that Media Foundation's
# transform registry finds (MFTEnumEx among the video effects, then
# ActivateObject), as a topology loader would.
#   bash scripts/run-registered.sh [HOST OPTIONS...]
#   bash scripts/run-registered.sh --unregister
# Builds the DLL and the host tool first (QX_ARCH, QX_WINE choose the lane,
# scripts/lib/wine-env.sh). The prefix is the lane's (build/wineprefix for
# Wine 8 x86); the registration stays there until --unregister.
# Options go to mfhost (its --help, host/README.md); without any:
# --draw --drop 5. --create cocreate makes the transform with CoCreateInstance
# instead. The summary goes to stdout; frames are written only with --out DIR.
# --unregister alone runs regsvr32 /u and says which of the registration's
# keys it removed.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/lib/wine-env.sh"

QX_QUIET=1 QX_TARGETS="QxFVCallback mfhost" bash "$ROOT/scripts/build.sh"
bash "$ROOT/scripts/wine-prefix.sh"
RUN="$ROOT/scripts/wine-run.sh"
DLL="$BUILD_DIR/bin/QxFVCallback.dll"

# What registering writes, by name: class keys, ProgIDs, the transform's
# registration and its private category, the type library.
KEYS=(
  'HKCR\CLSID\{FAF6B7F4-3B4E-4D27-9A57-0B8F62F1D0C3}|the transform class QxFVCallback'
  'HKCR\CLSID\{7E7230D2-D86C-41EE-9A4C-8B01387CE896}|the About page class'
  'HKCR\Morvane.QxFVCallback|the ProgID Morvane.QxFVCallback'
  'HKCR\Morvane.QxFVCallback.1|the ProgID Morvane.QxFVCallback.1'
  'HKCR\MediaFoundation\Transforms\faf6b7f4-3b4e-4d27-9a57-0b8f62f1d0c3|the Media Foundation transform registration'
  'HKCR\MediaFoundation\Transforms\Categories\2c18765c-bc93-4fce-83b0-9b3000aa079b|the private transform category'
  'HKCR\TypeLib\{E52E9777-BD93-4B94-8A5F-8C547D5C8AEB}|the type library QxFVCallbackLib 1.0'
)
has_key() { wine reg query "$1" >/dev/null 2>&1; }

if [ "${1:-}" = "--unregister" ]; then
  unregister() {
    local present=() entry
    for entry in "${KEYS[@]}"; do has_key "${entry%%|*}" && present+=("$entry"); done
    "$RUN" regsvr32 /u /s "$DLL" || { echo "regsvr32 /u failed" >&2; return 1; }
    [ ${#present[@]} -eq 0 ] && { echo "regsvr32 /u: nothing of the DLL was registered in $WINEPREFIX"; return 0; }
    echo "regsvr32 /u: removed from $WINEPREFIX:"
    for entry in "${present[@]}"; do
      if has_key "${entry%%|*}"; then echo "  still there: ${entry#*|} (${entry%%|*})"
      else echo "  ${entry#*|} (${entry%%|*})"; fi
    done
    echo "  (the user's saved settings, HKCU\\SOFTWARE\\Morvane Technologies, Inc.\\MF\\Transforms\\Callback, stay)"
  }
  export -f unregister has_key
  export RUN DLL
  exec bash "$ROOT/scripts/with-wineserver.sh" bash -c "$(declare -p KEYS); unregister"
fi

ARGS=("$@")
[ $# -eq 0 ] && ARGS=(--draw --drop 5)
bash "$ROOT/scripts/with-wineserver.sh" "$RUN" regsvr32 /s "$DLL"
echo "regsvr32: registered $DLL in $WINEPREFIX"
bash "$ROOT/scripts/with-wineserver.sh" "$RUN" "${QX_KEEP_STATUS[@]}" "$BUILD_DIR/bin/mfhost.exe" --create enum "${ARGS[@]}"
