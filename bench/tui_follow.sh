#!/bin/sh
# Following a live log in the terminal view (follower, update per line and a
# 120x40 frame every ten lines) against "vornctl logs --follow >/dev/null" on
# the same stream of 120-byte lines in the same run (best of three runs
# each), and the view's peak memory for the big stream against 5,000 lines,
# the number of lines it keeps. Run by hand:
#
#   bench/tui_follow.sh [LINES]        (default 200000)
set -eu
cd "$(dirname "$0")/.."
lines=${1:-200000}
kept=5000
cmake --build build --target vornctl tui_follow_env >/dev/null

. bench/log_streams.sh
. bench/timed.sh
start_log_streams build/bench/tui_follow_env serve "$lines" "$kept"

vornctl_follow() { build/vornctl logs big --follow --project shop >/dev/null; }
view_follow() { build/bench/tui_follow_env follow "$1" >/dev/null 2>"$work/view.err" || { cat "$work/view.err" >&2; exit 1; }; }
peak() { # app: peak memory of one view follow in KiB
  /usr/bin/time -f '%M' -o "$work/peak" build/bench/tui_follow_env follow "$1" >/dev/null 2>/dev/null
  tail -n 1 "$work/peak"
}

cli_time=$(timed vornctl_follow)
view_time=$(timed view_follow big)
big_peak=$(peak big)
small_peak=$(peak small)
awk -v n="$lines" -v k="$kept" -v c="$cli_time" -v v="$view_time" -v pb="$big_peak" -v ps="$small_peak" 'BEGIN {
  printf "%d lines of 120 bytes\n", n
  printf "vornctl logs --follow  %9.0f lines/s\n", n / c
  printf "terminal view          %9.0f lines/s  ratio %.2f (aim 0.5)\n", n / v, c / v
  printf "view peak %d KiB, %d KiB at %d lines: %.2fx (aim 1.2)\n", pb, ps, k, pb / ps }'
