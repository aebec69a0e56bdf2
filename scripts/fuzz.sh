#!/usr/bin/env bash
# Builds, then runs the fuzzers with more cases than the test run gives them.
#   bash scripts/fuzz.sh [cases per fuzzer, default 20000] [gtest filter]
#   QX_FUZZ_SEED=1234 bash scripts/fuzz.sh 1 'MediaTypeFuzz*'   # replays one seed
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export QX_FUZZ_CASES="${1:-20000}"
FILTER="${2:-*}"

bash "$ROOT/scripts/build.sh" >/dev/null
bash "$ROOT/scripts/wine-prefix.sh"
cd "$BUILD_DIR/bin"
bash "$ROOT/scripts/with-wineserver.sh" \
  "$ROOT/scripts/wine-run.sh" fuzz_tests.exe --gtest_filter="$FILTER"
