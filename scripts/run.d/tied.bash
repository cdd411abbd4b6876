# Children that end with the script that started them, however it ends (sourced by scripts/run).
#
#   tied_start COMMAND [ARGUMENT...]    starts it in the background; its pid is in $tied_pid
#   tied COMMAND [ARGUMENT...]          runs it and answers its status ($tied_pid is empty after)
#   tied_work                           makes the script's work folder in TMPDIR ($tied_work) and
#                                       starts its keeper
#   tied_session COMMAND [ARGUMENT...]  after tied_work: runs it in a session of its own (a build:
#                                       the build tool and every compiler under it, with the work
#                                       folder as their TMPDIR) and answers its status
#   tied_end                            ends what runs of that session and removes the work folder,
#                                       now (the exit trap's last step)
#
# The kernel sends the child SIGTERM when this shell ends, killed (SIGTERM, SIGKILL) or not
# (setpriv --pdeathsig, as the tests tie devhost to the test program). `tied` waits with `wait`,
# which a trapped signal interrupts at once, where a command in the foreground would hold the
# shell's traps back until it ended. A child started in the background ignores SIGINT: Ctrl-C ends
# this shell (through its trap), and the shell's end ends the child.
#
# A build does not end on SIGTERM (cmake --build ignores it; ninja puts each compiler in a process
# group of its own), and nothing of a shell killed by SIGKILL runs: the keeper (run.d/keeper), a
# child tied the same way, ends the build's whole session (SIGTERM, then SIGKILL after a grace)
# and removes the work folder when the shell ends, however it ends.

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

tied_work=
tied_keeper=
tied_work() {
  local ready=
  tied_work=$(mktemp -u "${TMPDIR:-/tmp}/vessik-run.XXXXXX")
  # The keeper makes the folder once it is sure to remove it, and says so: a shell killed before
  # has left nothing.
  exec {ready}< <(exec setpriv --pdeathsig TERM -- "${BASH_SOURCE[0]%/*}/keeper" "$$" "$tied_work")
  tied_keeper=$!
  local line=
  read -r -u "$ready" line || true
  exec {ready}<&-
  if [ "$line" != ready ]; then
    echo "the work folder $tied_work could not be made" >&2
    tied_work=
    return 1
  fi
}

tied_session() {
  local status=0 leader
  # The session's id (its first process's) goes to the keeper before anything of it starts. Its
  # pid is not $tied_pid: the exit trap leaves the session to the keeper rather than wait for it.
  tied_start setsid -w sh -c 'echo "$$" >"$0/session" && TMPDIR=$0 exec "$@"' "$tied_work" "$@"
  leader=$tied_pid
  tied_pid=
  wait "$leader" || status=$?
  # Ended and reaped: its id may soon be another session's.
  rm -f "$tied_work/session"
  return "$status"
}

tied_end() {
  [ -n "$tied_keeper" ] || return 0
  kill -TERM "$tied_keeper" 2>/dev/null
  wait "$tied_keeper" 2>/dev/null
  tied_keeper=
}
