# Sourced: starts a persistent wineserver for $WINEPREFIX, Wine's services and
# the desktop process, all with their output on /dev/null and no other open
# files. Started later by a test program they would inherit its pipes (the
# desktop process comes with the first window), and the test runner would
# wait for them until its timeout.
#
# The server runs in the foreground under a parent that keeps a record in the
# file named by its process id in $(qx_server_ends): "running", then how it
# ended, "exit N" or "signal N", with ", wineserver crashed" when the server
# said so. So the test runner can tell a server that crashed (Wine's fault)
# from one that something ended.
source "$(dirname "${BASH_SOURCE[0]}")/server-ends.sh"
mkdir -p "$(qx_server_ends)"
perl -e '
  my $ends = shift @ARGV;
  my $pid = fork() // exit 1;
  if ($pid == 0) {
    open(STDERR, ">", "$ends/$$.stderr");
    exec { $ARGV[0] } @ARGV or exit 127;
  }
  # "running" until it ends; it replaces a record of an earlier server of the same id.
  if (open(my $run, ">", "$ends/$pid")) { print $run "running\n"; close($run); }
  waitpid($pid, 0);
  my $status = $?;
  my $end = ($status & 127) ? "signal " . ($status & 127) : "exit " . ($status >> 8);
  # Without core dumps the server catches its own fault, says so and exits 1.
  if (open(my $err, "<", "$ends/$pid.stderr")) {
    $end .= ", wineserver crashed" if grep { /^wineserver crashed/ } <$err>;
    close($err);
  }
  unlink "$ends/$pid.stderr";
  open(my $out, ">", "$ends/$pid") or exit 1;
  print $out "$end\n";
' "$(qx_server_ends)" wineserver -f -p </dev/null >/dev/null 2>&1 &
qx_server_parent=$!
# Up when its socket is: a client started before would start a server of its own.
for _ in $(seq 100); do
  qx_server="$(qx_child_of "$qx_server_parent")"
  [ -n "$qx_server" ] && [ -S "/proc/$qx_server/cwd/socket" ] && break
  kill -0 "$qx_server_parent" 2>/dev/null || break  # it would not start (one runs already)
  sleep 0.05
done
unset qx_server qx_server_parent
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
(wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &)
for _ in $(seq 50); do
  for pid in $(pgrep -f 'explorer.exe /desktop'); do
    tr '\0' '\n' 2>/dev/null < "/proc/$pid/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" && break 2
  done
  sleep 0.1
done
