#!/usr/bin/env bash
# The reference's build line against the compilers: a sample and a C client
# compile and link with exactly the libraries it names, the C client as C90
# (-ansi), with the generated header alone.
#   build-line-test.sh REFERENCE CXX CC GENERATED_DIR SAMPLE_SOURCE C_CLIENT
set -uo pipefail
REFERENCE="$1" CXX="$2" CC="$3" GENERATED="$4" SAMPLE="$5" CLIENT="$6"
fail() { echo "FAIL: $*"; status=1; }
status=0

line="$(grep -E '^    [a-z0-9_]+-w64-mingw32-g\+\+ ' "$REFERENCE" | head -1)"
[ -n "$line" ] || { echo "FAIL: no build line in $REFERENCE"; exit 1; }
echo "build line: ${line#    }"
libs=()
for word in $line; do [[ "$word" == -l* ]] && libs+=("$word"); done
[ ${#libs[@]} -gt 0 ] || fail "the build line names no library"
echo "libraries: ${libs[*]}"

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
"$CXX" -std=c++17 -I "$GENERATED" "$SAMPLE" -o "$out/sample.exe" "${libs[@]}" || fail "the sample does not build with them"
"$CC" -ansi -pedantic-errors -Wall -Werror -I "$GENERATED" "$CLIENT" -o "$out/client.exe" "${libs[@]}" \
  || fail "the C client does not build as C90 with them"

[ "$status" -eq 0 ] && echo "build line test passed"
exit "$status"
