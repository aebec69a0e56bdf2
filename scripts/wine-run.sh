#!/usr/bin/env bash
# Runs one Windows program in the lane's prefix (the emulator for ctest).
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"
