#!/bin/sh
# Start-up cost of vornctl against /bin/true: median wall time and peak memory.
# Run by hand after `make`: bench/startup.sh
set -eu
cd "$(dirname "$0")/.."
bin=build/vornctl
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing: scripts/install-deps" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"

hyperfine --warmup 20 --runs 300 -N --export-json "$home/times.json" \
  '/bin/true' "$bin version" "$bin --help" >/dev/null
python3 - "$home/times.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    print(f'{r["command"]:<28} median {r["median"] * 1000:7.3f} ms  (+{(r["median"] - base) * 1000:.3f} ms)')
PY
for args in version --help; do
  peak=$(/usr/bin/env time -f '%M' "$bin" $args 2>&1 >/dev/null | tail -n 1)
  echo "peak memory of '$args': ${peak} KiB"
done
