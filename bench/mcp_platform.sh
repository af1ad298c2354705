# Sourced by the tool server's HTTP benchmarks before bench/mcp_listen.sh:
# starts a stand-in platform on 127.0.0.1 (bench/mcp_platform.py) that
# accepts the bearer tokens named in `$accepted`, separated by blanks, and
# refuses any other; points VORN_API_URL at it. It ends with the script.
portfile=$(mktemp)
# shellcheck disable=SC2086 # one token a word
python3 bench/mcp_platform.py "$$" "$portfile" $accepted &
for _ in $(seq 100); do
  [ -s "$portfile" ] && break
  sleep 0.1
done
[ -s "$portfile" ] || { echo "the stand-in platform did not start" >&2; exit 1; }
VORN_API_URL=http://127.0.0.1:$(cat "$portfile")
export VORN_API_URL
rm -f "$portfile"
