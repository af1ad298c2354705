#!/bin/sh
# Memory of decoding one large message: the peak resident memory of
# `vornctl mcp` on standard input answering a ping of 4 MiB whose params hold
# 420,000 small keys, against that of one answering a small ping, each the
# median of five runs. Aim: at most 32 MiB above the small one. Run by hand
# after `make`:
#
#   bench/mcp_decode_memory.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing: apt-get install time" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work" VORN_TOKEN=t
printf '%s\n' '{"jsonrpc":"2.0","id":1,"method":"ping"}' >"$work/small"
python3 - "$work/large" <<'PY'
import sys
digits = "0123456789abcdefghijklmnopqrstuvwxyz"
def key(n):
    text = ""
    while True:
        text = digits[n % 36] + text
        n //= 36
        if n == 0:
            return text
members = ",".join(f'"{key(n)}":0' for n in range(420_000))
line = '{"jsonrpc":"2.0","id":1,"method":"ping","params":{' + members + ',"pad":"'
end = '"}}'
line += "x" * (4 * 1024 * 1024 - 1 - len(line) - len(end)) + end
open(sys.argv[1], "w").write(line + "\n")
PY

# Peak resident memory in KiB of one run; fails when it gave no pong.
peak() {
  /usr/bin/time -f %M -o "$work/peak" "$bin" mcp <"$1" >"$work/out" 2>/dev/null
  grep -qx '{"jsonrpc":"2.0","id":1,"result":{}}' "$work/out" || { echo "vornctl mcp gave no pong for $1" >&2; exit 1; }
  cat "$work/peak"
}
median() {
  for _ in 1 2 3 4 5; do peak "$1"; done | sort -n | sed -n 3p
}
small=$(median "$work/small")
large=$(median "$work/large")
echo "small ping:         $((small / 1024)) MiB peak"
echo "4 MiB ping:         $((large / 1024)) MiB peak"
echo "above the small one: $(((large - small) / 1024)) MiB (aim at most 32)"
