#!/usr/bin/env bash
# Makes what a user downloads: both DLLs, the application header and the IDL,
# the reference, the samples' and examples' sources, and a register and an
# unregister script for each architecture.
#   bash scripts/package.sh [--no-build] [OUT_DIR]    (default: dist/)
# It builds both architectures first (build/ and build64/); --no-build
# packages those builds as they are.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
build=1
[ "${1:-}" = "--no-build" ] && { build=0; shift; }
OUT="$(realpath -m "${1:-$ROOT/dist}")"

if [ "$build" -eq 1 ]; then
  for arch in x86 x64; do QX_ARCH="$arch" QX_QUIET=1 QX_TARGETS="QxFVCallback qxfv_interfaces" bash "$ROOT/scripts/build.sh"; done
fi
declare -A BUILD=([x86]="$ROOT/build" [x64]="$ROOT/build64")
for arch in x86 x64; do
  [ -f "${BUILD[$arch]}/bin/QxFVCallback.dll" ] \
    || { echo "package: no $arch build in ${BUILD[$arch]} (run without --no-build)" >&2; exit 1; }
done

rm -rf "$OUT"
mkdir -p "$OUT/include" "$OUT/docs"
cp "${BUILD[x86]}/generated/QxFVCallback.h" "$ROOT/callback/mf/QxFVCallback.idl" "$OUT/include/"
cp "$ROOT/docs/reference.md" "$OUT/docs/"
# The samples' and examples' sources; their build and test files stay behind.
(cd "$ROOT" && find samples examples -type f \
  \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.vbs' -o -name '*.js' -o -name 'expected-output.txt' \
     -o -name 'README.md' \) -print0 | xargs -0 cp --parents -t "$OUT")

# register.cmd / unregister.cmd ARCH: regsvr32 of the architecture's own
# (a 32-bit DLL on 64-bit Windows needs SysWOW64's), always with /s: without
# it regsvr32 waits for a message box to be closed, which on a machine with
# no display nobody can.
write_script() {
  local arch="$1" verb="$2" switch="$3" own
  if [ "$arch" = x86 ]; then own='SysWOW64'; else own='Sysnative'; fi
  {
    echo '@echo off'
    echo "rem ${verb^}s the $arch QxFVCallback.dll beside this script (as an administrator)."
    echo 'setlocal'
    echo 'set "REGSVR32=%SystemRoot%\System32\regsvr32.exe"'
    echo "if exist \"%SystemRoot%\\$own\\regsvr32.exe\" set \"REGSVR32=%SystemRoot%\\$own\\regsvr32.exe\""
    echo "\"%REGSVR32%\" $switch \"%~dp0QxFVCallback.dll\""
    echo 'if errorlevel 1 ('
    echo "  echo $verb: regsvr32 failed for %~dp0QxFVCallback.dll ^(status %errorlevel%; as an administrator?^)"
    echo '  exit /b 1'
    echo ')'
    echo "echo $verb: %~dp0QxFVCallback.dll ${verb}ed"
  } | sed 's/$/\r/' >"$OUT/$arch/$verb.cmd"
}
for arch in x86 x64; do
  mkdir -p "$OUT/$arch"
  cp "${BUILD[$arch]}/bin/QxFVCallback.dll" "$OUT/$arch/"
  write_script "$arch" register "/s"
  write_script "$arch" unregister "/u /s"
done

cat >"$OUT/README.md" <<'EOF'
# QxFVCallback

A Media Foundation video transform (in-process COM server) that hands every
uncompressed RGB frame to a callback object of the application.

| path | what it is |
|---|---|
| `x86/QxFVCallback.dll`, `x64/QxFVCallback.dll` | the transform for 32-bit and 64-bit processes; the type library is inside |
| `x86/register.cmd`, `x86/unregister.cmd` (and `x64/`) | register or unregister the DLL beside the script (as an administrator; `regsvr32 /s`) |
| `include/QxFVCallback.h` | the application header (C and C++) |
| `include/QxFVCallback.idl` | the interfaces it is generated from |
| `docs/reference.md` | the reference: interfaces, result codes, settings, threading, registration |
| `samples/`, `examples/` | sources: C++ and C clients, VBScript and JScript |

A host that loads the DLL by its path (`LoadLibrary`, `DllGetClassObject`)
needs no registration; `CoCreateInstance`, `MFTEnumEx` and scripts do.
Build a client against `include/` alone, for example with mingw-w64:

    x86_64-w64-mingw32-gcc -I include samples/c-client/StreamFrames.c -o c_client.exe -lmfplat -lmfuuid -lole32 -loleaut32 -luuid
    c_client.exe x64\QxFVCallback.dll
EOF
echo "package: $OUT"
