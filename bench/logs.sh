#!/bin/sh
# Throughput of "vornctl logs" from a local stream server against
# "curl -sN -o /dev/null" on the same stream in the same run (best of three
# runs each), plain, with --grep on 100-byte lines and with --tail 1000, and
# the peak memory of vornctl for the big stream against a stream a tenth its
# size. Run by hand:
#
#   bench/logs.sh [MiB]        (default 100)
set -eu
cd "$(dirname "$0")/.."
mib=${1:-100}
small=$((mib / 10))
cmake --build build --target vornctl logs_env >/dev/null

. bench/log_streams.sh
. bench/timed.sh
start_log_streams build/bench/logs_env "$mib" "$small"

curl_big() {
  curl -sN -o /dev/null -H "Authorization: Bearer $VORN_TOKEN" "$VORN_API_URL/api/v1/projects/p1/deployments/big/logs"
}
vornctl_logs() { build/vornctl logs "$@" --project shop >/dev/null; }
peak() { # app, flags…: peak memory of one run in KiB
  app=$1
  shift
  /usr/bin/time -f '%M' -o "$work/peak" build/vornctl logs "$app" "$@" --project shop >/dev/null
  tail -n 1 "$work/peak"
}

curl_time=$(timed curl_big)
report() { # name, aim, flags…
  name=$1
  aim=$2
  shift 2
  t=$(timed vornctl_logs big "$@")
  big_peak=$(peak big "$@")
  small_peak=$(peak small "$@")
  awk -v n="$name" -v a="$aim" -v v="$t" -v c="$curl_time" -v m="$mib" -v pb="$big_peak" -v ps="$small_peak" 'BEGIN {
    printf "%-22s vornctl %7.1f MiB/s  ratio %.2f (aim %s)  peak %d KiB, %d KiB for a tenth (+%d KiB)\n",
      n, m / v, c / v, a, pb, ps, pb - ps }'
}
echo "$mib MiB of 100-byte lines; curl -sN: $(awk -v c="$curl_time" -v m="$mib" 'BEGIN { printf "%.1f", m / c }') MiB/s"
report "plain" 0.5
report "--grep status=500" 0.25 --grep 'status=500'
report "--grep (every line)" 0.25 --grep 'request'
report "--tail 1000" 0.25 --tail 1000
