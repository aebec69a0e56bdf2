#!/usr/bin/env bash
# What a user downloads, used as a user would: scripts/package.sh makes the
# folder, a C client builds against its include/ alone and streams frames
# through the packaged DLL, loaded by its path and then, after the package's
# register script, through the registration, which its unregister script
# removes again. In a 64-bit lane the 32-bit DLL's scripts go the same way.
#   package-test.sh ROOT ARCH C_COMPILER
set -uo pipefail
ROOT="$1" ARCH="$2" CC="$3"
source "$ROOT/scripts/lib/private-prefix.sh" "package-$$"
out="$(mktemp -d)"
trap 'rm -rf "$out"; wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
fail() { echo "FAIL: $*"; status=1; }
status=0
dist="$out/dist"

bash "$ROOT/scripts/package.sh" --no-build "$dist" || { echo "FAIL: package.sh failed"; exit 1; }
for file in README.md include/QxFVCallback.h include/QxFVCallback.idl docs/reference.md \
  samples/c-client/StreamFrames.c samples/minimal/MinimalApp.cpp samples/drop-repeat/DropRepeatApp.cpp \
  samples/file-overlay/FileOverlayApp.cpp samples/vbscript/ConfigureSettings.vbs \
  x86/QxFVCallback.dll x86/register.cmd x86/unregister.cmd x64/QxFVCallback.dll x64/register.cmd x64/unregister.cmd; do
  [ -s "$dist/$file" ] || fail "the package has no $file"
done
leftovers="$(cd "$dist" && find . -name CMakeLists.txt -o -name '*.sh')"
[ -z "$leftovers" ] || fail "the package holds build or test files: $leftovers"

# client ARCH COMPILER: the C sample built as C90 with the package's header alone.
client() {
  "$2" -ansi -pedantic-errors -Wall -Wextra -Werror -I "$dist/include" "$dist/samples/c-client/StreamFrames.c" \
    -o "$out/c_client_$1.exe" -lmfplat -lmfuuid -lole32 -loleaut32 -luuid
}
# expect NAME EXIT_CODE LINE COMMAND...: runs a Windows command, checks its status and one line.
expect() {
  local name="$1" code="$2" line="$3" text rc; shift 3
  text="$("$@" 2>&1 | tr -d '\r')"; rc=${PIPESTATUS[0]}
  [ "$rc" -eq "$code" ] || { fail "[$name] exit code $rc, not $code"; echo "$text"; return; }
  grep -qF -- "$line" <<<"$text" || { fail "[$name] missing \"$line\""; echo "$text"; return; }
  echo "ok [$name]"
}
# streams ARCH: by the DLL's path, then through its register and unregister scripts.
streams() {
  local arch="$1" exe="$out/c_client_$1.exe"
  expect "$arch: by the packaged DLL's path" 0 "9 frames in, 6 out, 6 painted" \
    wine "$exe" "$(winepath -w "$dist/$arch/QxFVCallback.dll")"
  expect "$arch: no registration yet" 1 "failed (0x80040154)" wine "$exe"
  expect "$arch: register.cmd" 0 "registered" wine cmd /c "$(winepath -w "$dist/$arch/register.cmd")"
  expect "$arch: through the registration" 0 "9 frames in, 6 out, 6 painted" wine "$exe"
  expect "$arch: unregister.cmd" 0 "unregistered" wine cmd /c "$(winepath -w "$dist/$arch/unregister.cmd")"
  expect "$arch: the registration gone" 1 "failed (0x80040154)" wine "$exe"
}

client "$ARCH" "$CC" || { echo "FAIL: the C client does not build against the package alone"; exit 1; }
streams "$ARCH"
if [ "$ARCH" = x64 ]; then
  client x86 "${CC/x86_64-/i686-}" || { echo "FAIL: the 32-bit C client does not build against the package alone"; exit 1; }
  streams x86
fi
[ "$status" -eq 0 ] && echo "package test passed"
exit "$status"
