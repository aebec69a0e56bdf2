# Sourced: starts a persistent wineserver for $WINEPREFIX, Wine's services and
# the desktop process, all with their output on /dev/null and no other open
# files. Started later by a test program they would inherit its pipes (the
# desktop process comes with the first window), and the test runner would
# wait for them until its timeout.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
(wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
for _ in $(seq 50); do
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    tr '\0' '\n' < "/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && break 2
  done
  sleep 0.1
done
