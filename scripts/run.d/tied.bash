# Children that end with the script that started them, however it ends (sourced by scripts/run).
#
#   tied_start COMMAND [ARGUMENT...]   starts it in the background; its pid is in $tied_pid
#   tied COMMAND [ARGUMENT...]         runs it and answers its status ($tied_pid is empty after)
#
# The kernel sends the child SIGTERM when this shell ends, killed (SIGTERM, SIGKILL) or not
# (setpriv --pdeathsig, as the tests tie devhost to the test program). `tied` waits with `wait`,
# which a trapped signal interrupts at once, where a command in the foreground would hold the
# shell's traps back until it ended. A child started in the background ignores SIGINT: Ctrl-C ends
# this shell (through its trap), and the shell's end ends the child.

tied_start() {
  # A shell that ended before the child asked for the signal has left it an orphan: it stops.
  setpriv --pdeathsig TERM -- sh -c '[ "$PPID" = "$0" ] || exit 143; exec "$@"' "$$" "$@" &
  tied_pid=$!
}

tied() {
  local status=0
  tied_start "$@"
  wait "$tied_pid" || status=$?
  # Ended and reaped: its pid may soon be another process's.
  tied_pid=
  return "$status"
}
