# Sourced: the processes of Wine prefixes, found by the WINEPREFIX in their
# environment, so those of a prefix already removed too; never by a name,
# which the processes of other runs on the machine share. The caller and its
# ancestors are never among them.
source "$(dirname "${BASH_SOURCE[0]}")/server-ends.sh"

# Prints "PID PREFIX NAME" for each process whose WINEPREFIX starts with one
# of the paths, and sends it SIGNAL (0: none) as soon as it is found.
#   qx_scan_prefix_processes SIGNAL [--exact] [--wine-started-before TIME] PATH...
# --exact: the prefix is one of the paths itself. --wine-started-before TIME:
# only Wine's own processes (its loader), started before TIME (seconds since
# 1970).
qx_scan_prefix_processes() {
  perl -e '
    use POSIX ();
    my $signal = shift @ARGV;
    my ($exact, $before) = (0, undef);
    while (@ARGV && $ARGV[0] =~ /^--/) {
      my $option = shift @ARGV;
      $exact = 1 if $option eq "--exact";
      $before = shift @ARGV if $option eq "--wine-started-before";
    }
    my @paths = @ARGV;
    sub stat_fields {
      open(my $stat, "<", "/proc/$_[0]/stat") or return ();
      my $line = <$stat> // "";
      close($stat);
      $line =~ s/^.*\) //s or return ();
      return split(/ /, $line);
    }
    my $boot = 0;
    if (open(my $stat, "<", "/proc/stat")) { while (<$stat>) { $boot = $1 if /^btime (\d+)/; } close($stat); }
    my $ticks = POSIX::sysconf(POSIX::_SC_CLK_TCK()) || 100;
    sub started { my @f = stat_fields($_[0]); return @f ? $boot + $f[19] / $ticks : undef; }
    my %spared;
    for (my $pid = $$; $pid > 1; $pid = (stat_fields($pid))[1] // 0) { $spared{$pid} = 1; }
    opendir(my $proc, "/proc") or die "qx_scan_prefix_processes: /proc: $!\n";
    for my $pid (sort { $a <=> $b } grep { /^\d+$/ } readdir($proc)) {
      next if $spared{$pid};
      open(my $env, "<", "/proc/$pid/environ") or next;
      my $environ = do { local $/; <$env> } // "";
      close($env);
      my ($prefix) = map { /^WINEPREFIX=(.*)/s ? $1 : () } split(/\0/, $environ);
      next unless defined $prefix && grep { $exact ? $prefix eq $_ : index($prefix, $_) == 0 } @paths;
      if (defined $before) {
        next unless (readlink("/proc/$pid/exe") // "") =~ m{/wine(64)?(-preloader)?( \(deleted\))?$};
        my $start = started($pid);
        next unless defined $start && $start < $before;
      }
      open(my $comm, "<", "/proc/$pid/comm") or next;
      chomp(my $name = <$comm> // "?");
      close($comm);
      print "$pid $prefix $name\n";
      kill($signal, $pid) if $signal;
    }
  ' "$@"
}

# The processes of the prefixes whose paths start so (such as
# "$BUILD_DIR/wineprefix": a build's prefixes, their throwaway copies and
# the display prefix), or with --exact of those prefixes, as "PID PREFIX NAME".
#   qx_prefix_processes [--exact] PATH...
qx_prefix_processes() { qx_scan_prefix_processes 0 "$@"; }

# Ends those processes (SIGKILL: a server or client left over has nobody to
# answer it), printing them, and waits up to 10 s for them to go; fails when
# one is still there.
#   qx_end_prefix_processes [--exact] PATH...
qx_end_prefix_processes() {
  qx_scan_prefix_processes KILL "$@"
  for _ in $(seq 100); do
    [ -z "$(qx_prefix_processes "$@")" ] && return 0
    sleep 0.1
  done
  return 1
}

# After the server of $WINEPREFIX with this process id crashed: ends the Wine
# processes that were its clients, started before it ended (its record's time,
# lib/server-ends.sh), which would wait for its answer for ever. A process
# started since is a client of the next server.
qx_end_server_orphans() {
  local ended
  ended="$(stat -c %.9Y "$(qx_server_ends)/$1" 2>/dev/null)" || return 0
  qx_scan_prefix_processes KILL --exact --wine-started-before "$ended" "$WINEPREFIX"
}
