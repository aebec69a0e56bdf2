# Sourced: qx_copy_prefix FROM TO makes TO a copy of the Wine prefix FROM,
# its files hard-linked and its registry files copied, so that what Wine
# writes to the copy's registry leaves FROM's alone. An earlier TO goes first.
qx_copy_prefix() {
  local from="$1" to="$2" reg
  [ -d "$from" ] || { echo "no prefix at $from" >&2; return 1; }
  rm -rf "$to"
  cp -al "$from" "$to" || return 1
  for reg in "$from"/*.reg; do
    cp --remove-destination "$reg" "$to/${reg##*/}" || return 1
  done
}
