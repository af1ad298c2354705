#!/bin/sh
# The tool server over HTTP under wrk: the rate of tools/list on POST /mcp
# against that of /healthz on the same server, side by side with 1, 16 and
# 64 connections, twice over, and the server's resident memory after each
# pair of runs, which should stay flat. Run by hand after `make`:
#
#   bench/mcp_http.sh [path/to/vornctl] [seconds per run]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
seconds=${2:-5}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing: scripts/install-deps" >&2; exit 1; }

. bench/mcp_listen.sh

cat >"$work/list.lua" <<'LUA'
wrk.method = "POST"
wrk.body = '{"jsonrpc":"2.0","id":1,"method":"tools/list"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer bench"
LUA
# A run that is not answered with the list would time nothing worth knowing.
curl -sf -H 'Content-Type: application/json' -H 'Authorization: Bearer bench' \
  -d '{"jsonrpc":"2.0","id":1,"method":"tools/list"}' "http://127.0.0.1:$port/mcp" | grep -q '"get_balance"' ||
  { echo "vornctl mcp gave no tools/list reply" >&2; exit 1; }

# Requests a second of one wrk run; fails when any reply was not a success.
rate() {
  connections=$1
  shift
  threads=$((connections < 4 ? connections : 4))
  wrk -t"$threads" -c"$connections" -d"${seconds}s" "$@" >"$work/wrk.out"
  if grep -q "Non-2xx" "$work/wrk.out"; then cat "$work/wrk.out" >&2; exit 1; fi
  awk '/Requests\/sec/ { printf "%.0f", $2 }' "$work/wrk.out"
}

rss() { awk '/VmRSS/ { print $2 }' "/proc/$server/status"; }

row='%-6s %-12s %16s %18s %16s %10s\n'
printf "$row" round connections "/healthz req/s" "tools/list req/s" "ratio (aim 0.5)" "RSS KiB"
for round in 1 2; do
  for connections in 1 16 64; do
    health=$(rate "$connections" "http://127.0.0.1:$port/healthz")
    list=$(rate "$connections" -s "$work/list.lua" "http://127.0.0.1:$port/mcp")
    printf "$row" "$round" "$connections" "$health" "$list" \
      "$(awk -v a="$list" -v b="$health" 'BEGIN { printf "%.2f", a / b }')" "$(rss)"
  done
done
