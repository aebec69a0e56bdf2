# Sourced: free space on the disk that holds a folder. Wine cannot make a
# prefix on a full disk, and says only "could not load kernel32.dll, status
# c0000135" (status 53) when it tries; so the scripts check the space first
# and name it when a Wine step fails.

# Megabytes free to this user on the disk that holds PATH (or its nearest
# existing parent).
qx_free_mb() {
  local path="$1"
  while [ ! -e "$path" ]; do path="$(dirname "$path")"; done
  df -Pm "$path" | awk 'NR == 2 { print $4 }'
}

# Nothing, or a line that names how little is free when less than MB is.
#   qx_short_of_space PATH MB
qx_short_of_space() {
  local free
  free="$(qx_free_mb "$1")"
  [ "$free" -ge "$2" ] && return 0
  echo "only $free MB free on the disk that holds $1 (${2} MB needed)"
}
