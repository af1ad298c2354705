# Sourced by the tool server's HTTP benchmarks before bench/mcp_listen.sh:
# starts a stand-in platform on 127.0.0.1 (bench/mcp_platform.py) that
# accepts the bearer tokens named in `$accepted`, separated by blanks, and
# every token `org-<org>-…` of an organisation named in `$orgs` (blanks
# too, may be unset), and refuses any other; `$platform_flags` (may be
# unset) are more of its options, such as --check-seconds 1-2 for a platform
# that takes 1 to 2 s a check. It points VORN_API_URL at it, and
# ends with the script. `platform_stats` prints the checks it answered and
# the connections it accepted so far; `platform_cost BEFORE` those since
# the stats BEFORE, and the checks a connection.
portfile=$(mktemp)
# Its output goes nowhere, so that it holds no pipe open when started inside
# a command substitution, which would wait for it.
# shellcheck disable=SC2086 # one token a word, one organisation a word, one flag a word
python3 bench/mcp_platform.py --prefix "$(echo ${orgs:-} | tr ' ' ,)" ${platform_flags:-} "$$" "$portfile" $accepted \
  >/dev/null &
for _ in $(seq 100); do
  [ -s "$portfile" ] && break
  sleep 0.1
done
[ -s "$portfile" ] || { echo "the stand-in platform did not start" >&2; exit 1; }
VORN_API_URL=http://127.0.0.1:$(cat "$portfile")
export VORN_API_URL
rm -f "$portfile"

platform_stats() {
  curl -s --max-time 10 "$VORN_API_URL/stats" |
    python3 -c 'import json, sys; stats = json.load(sys.stdin); print(stats["checks"], stats["connections"])' ||
    { echo "the stand-in platform gave no stats" >&2; exit 1; }
}

platform_cost() {
  platform_stats | awk -v before="$1" 'BEGIN { split(before, was, " ") } {
    checks = $1 - was[1]; connections = $2 - was[2]
    printf "%d checks on %d connections, %.1f a connection\n", checks, connections,
      connections ? checks / connections : 0 }'
}
