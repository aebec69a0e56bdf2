# Sourced: the processes of Wine prefixes, found by the WINEPREFIX in their
# environment, so those of a prefix already removed too; never by a name,
# which the processes of other runs on the machine share. The caller and its
# ancestors are never among them.

# Prints "PID PREFIX NAME" for each process whose WINEPREFIX starts with one
# of the paths, and sends it SIGNAL (0: none) as soon as it is found.
#   qx_scan_prefix_processes SIGNAL [--exact] [--wine-before PID] PATH...
# --exact: the prefix is one of the paths itself. --wine-before PID: only
# Wine's own processes (its loader), started before the process PID (all of
# them when PID is empty).
qx_scan_prefix_processes() {
  perl -e '
    my $signal = shift @ARGV;
    my ($exact, $wine_only, $before) = (0, 0, 0);
    while (@ARGV && $ARGV[0] =~ /^--/) {
      my $option = shift @ARGV;
      $exact = 1 if $option eq "--exact";
      if ($option eq "--wine-before") { $wine_only = 1; $before = start_of(shift @ARGV) // 0; }
    }
    my @paths = @ARGV;
    sub stat_fields {
      open(my $stat, "<", "/proc/$_[0]/stat") or return ();
      my $line = <$stat> // "";
      close($stat);
      $line =~ s/^.*\) //s or return ();
      return split(/ /, $line);
    }
    sub start_of { my @f = stat_fields($_[0] || 0); return @f ? $f[19] : undef; }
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
      if ($wine_only) {
        next unless (readlink("/proc/$pid/exe") // "") =~ m{/wine(64)?(-preloader)?( \(deleted\))?$};
        my $start = start_of($pid);
        next unless defined $start && (!$before || $start < $before);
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

# After the server of $WINEPREFIX crashed: ends the Wine processes that were
# its clients, started before the server that runs now (SERVER, empty when
# none runs). They would wait for its answer for ever.
qx_end_server_orphans() {
  qx_scan_prefix_processes KILL --exact --wine-before "$1" "$WINEPREFIX"
}
