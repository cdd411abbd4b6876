# What the tests of the demo's scripts share (sourced).
#
#   scaled_seconds BASE       BASE seconds times VESSIK_TEST_TIME_SCALE (1 to 100, fractions
#                             allowed; anything else counts as 1), rounded up
#   ended PID                 the process is gone, or a zombie waiting for its reaper
#   poll_until SECONDS CMD... runs CMD until it succeeds (0) or SECONDS have passed (1)
#
# A poll is bounded by the clock, not by a count of rounds: on a busy machine each round is slow.

scaled_seconds() {
  awk -v base="$1" -v scale="${VESSIK_TEST_TIME_SCALE:-1}" 'BEGIN {
    if (scale !~ /^[0-9]+(\.[0-9]*)?$/ || scale < 1 || scale > 100) scale = 1
    limit = base * scale
    print (limit == int(limit)) ? limit : int(limit) + 1 }'
}

ended() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
  stat=${stat##*) }
  [ "${stat%% *}" = Z ]
}

poll_until() {
  local until=$((${EPOCHREALTIME//[.,]/} + $1 * 1000000))
  shift
  until "$@"; do
    ((${EPOCHREALTIME//[.,]/} < until)) || return 1
    sleep 0.05
  done
}
