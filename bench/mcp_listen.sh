# Sourced by the tool server's HTTP benchmarks: starts `$bin mcp --listen`
# on 127.0.0.1 with a port the system picks, in a fresh HOME that is also
# the scratch folder `$work`, and sets `$server` (its process) and `$port`.
# The server and the folder go when the script exits. `status KEY` gives a
# field of the server's /proc status in KiB (VmRSS, VmHWM), `mib KIB` it in
# MiB.
work=$(mktemp -d)
HOME="$work" "$bin" mcp --listen 127.0.0.1:0 2>"$work/err" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  grep -q "listening on" "$work/err" && break
  sleep 0.1
done
port=$(sed -n 's|.*listening on 127\.0\.0\.1:\([0-9]*\)/mcp.*|\1|p' "$work/err")
[ -n "$port" ] || { echo "vornctl mcp did not start: $(cat "$work/err")" >&2; exit 1; }

status() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$server/status"; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.1f", kib / 1024 }'; }
