#!/bin/sh
# Following a live log in the real terminal view: "vornctl tui" in a 120x40
# pseudo-terminal whose other end is drained, from the f key to "Live logs
# ended", against "vornctl logs --follow >/dev/null" on the same stream of
# 120-byte lines in the same run (best of three runs each), and the view's
# peak memory for the big stream against 5,000 lines, the number of lines
# it keeps. Run by hand:
#
#   bench/tui_terminal.sh [LINES]        (default 100000)
set -eu
cd "$(dirname "$0")/.."
lines=${1:-100000}
kept=5000
cmake --build build --target vornctl tui_terminal_env >/dev/null

. bench/log_streams.sh
. bench/timed.sh
start_log_streams build/bench/tui_terminal_env serve "$lines" "$kept"

vornctl_follow() { build/vornctl logs big --follow --project shop >/dev/null; }
view_follow() { # app: seconds from f to the end of the log, and peak KiB
  build/bench/tui_terminal_env follow "$1" 2>"$work/view.err" || { cat "$work/view.err" >&2; exit 1; }
}
best_view() { # app: the best of three runs, and the peak of the last
  best=
  for run in 1 2 3; do
    set -- "$1" $(view_follow "$1")
    best=$(awk -v t="$2" -v best="$best" 'BEGIN { print (best == "" || t < best) ? t : best }')
    peak=$3
  done
  echo "$best $peak"
}

cli_time=$(timed vornctl_follow)
set -- $(best_view big)
view_time=$1
big_peak=$2
set -- $(best_view small)
small_peak=$2
awk -v n="$lines" -v k="$kept" -v c="$cli_time" -v v="$view_time" -v pb="$big_peak" -v ps="$small_peak" 'BEGIN {
  printf "%d lines of 120 bytes, the view in a 120x40 pseudo-terminal\n", n
  printf "vornctl logs --follow  %9.0f lines/s\n", n / c
  printf "terminal view          %9.0f lines/s  ratio %.2f (aim 0.5)\n", n / v, c / v
  printf "view peak %d KiB, %d KiB at %d lines: %.2fx (aim 1.2)\n", pb, ps, k, pb / ps }'
