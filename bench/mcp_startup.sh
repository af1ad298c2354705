#!/bin/sh
# Start-up of the tool server over stdio: from start to the reply to
# "initialize" (the server then reads the end of its input and exits), against
# `vornctl version` in the same hyperfine run. Both go through the same shell,
# whose spawning hyperfine subtracts. Run by hand after `make`:
#
#   bench/mcp_startup.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing: scripts/install-deps" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" VORN_TOKEN=t
printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}' >"$work/initialize"

# A run that does not answer would time nothing worth knowing.
"$bin" mcp <"$work/initialize" 2>/dev/null | grep -q '"protocolVersion"' ||
  { echo "vornctl mcp gave no initialize reply" >&2; exit 1; }

hyperfine --warmup 20 --runs 300 --export-json "$work/times.json" \
  "$bin version" "$bin mcp <$work/initialize 2>/dev/null" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
version, mcp = json.load(open(sys.argv[1]))["results"]
print(f'vornctl version           {version["median"] * 1000:7.3f} ms (median of 300)')
print(f'vornctl mcp to initialize {mcp["median"] * 1000:7.3f} ms  {mcp["median"] / version["median"]:.2f} x version (aim 1.5)')
PY
