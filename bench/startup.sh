#!/bin/sh
# Start-up cost of vornctl: instructions (callgrind), median wall time against
# /bin/true (hyperfine) and peak memory (GNU time), for `version` and `--help`.
# Run by hand after `make`: bench/startup.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
for tool in hyperfine valgrind /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/install-deps" >&2; exit 1; }
done

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"

echo "instructions (callgrind):"
for args in /bin/true "$bin version" "$bin --help"; do
  # shellcheck disable=SC2086
  count=$(valgrind --tool=callgrind --callgrind-out-file="$home/callgrind.out" $args 2>&1 >/dev/null |
    sed -n 's/.*Collected : *//p')
  printf '  %-28s %9.2f M\n' "$args" "$(echo "$count" | awk '{print $1 / 1e6}')"
done

hyperfine --warmup 20 --runs 300 -N --export-json "$home/times.json" \
  '/bin/true' "$bin version" "$bin --help" >/dev/null
echo "wall time (median of 300):"
python3 - "$home/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    print(f'  {r["command"]:<28} {r["median"] * 1000:7.3f} ms  {r["median"] / base:5.2f} x /bin/true')
PY

echo "peak memory (maximum resident set):"
for args in /bin/true "$bin version" "$bin --help"; do
  # shellcheck disable=SC2086
  peak=$(/usr/bin/time -f '%M' $args 2>&1 >/dev/null | tail -n 1)
  printf '  %-28s %9.2f MiB\n' "$args" "$(echo "$peak" | awk '{print $1 / 1024}')"
done
