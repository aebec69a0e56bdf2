#!/usr/bin/env bash
# Builds, opens the About page in the property frame on a virtual display,
# writes a picture of it to a PNG file and closes it.
# Usage: about-screenshot.sh [OUTPUT.png]   (default: out/about-page.png)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# QX_ARCH and QX_WINE choose the build and the Wine (scripts/lib/wine-env.sh).
source "$ROOT/scripts/lib/wine-env.sh"
out="$(realpath -m "${1:-$ROOT/out/about-page.png}")"
mkdir -p "$(dirname "$out")"

bash "$ROOT/scripts/build.sh"
bash "$ROOT/scripts/display-prefix.sh"
cd "$BUILD_DIR/bin"
bash "$ROOT/scripts/with-display.sh" about_screenshot.exe "Z:${out//\//\\}"
