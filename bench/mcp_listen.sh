# Sourced by the tool server's HTTP benchmarks: starts `$bin mcp --listen`
# on 127.0.0.1 with a port the system picks, in a fresh HOME that is also
# the scratch folder `$work`, and sets `$server` (its process) and `$port`.
# The server and the folder go when the script exits.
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
