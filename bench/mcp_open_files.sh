#!/bin/sh
# The tool server under the soft limit of open files most services start
# with, 1024, and a hard limit above what its connections need: 700
# requests that wait for their checks (bench/mcp_waiting_crowd.py) beside a
# stand-in platform that takes 1 to 2 s a check, with tools/list and a
# checked caller's 1 MiB calls beside them, and the server's descriptors by
# kind. The load goes to 127.0.0.1 to 127.0.0.60 only and every wait has a
# limit. Run by hand after `make`:
#
#   bench/mcp_open_files.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }
[ "$(ulimit -Hn)" = unlimited ] || [ "$(ulimit -Hn)" -ge 4096 ] ||
  { echo "allow a hard limit of at least 4096 open files: ulimit -Hn 4096" >&2; exit 1; }
accepted=bench
platform_flags="--check-seconds 1-2"
. bench/mcp_platform.sh
# The server starts under it, and so does the crowd, which needs fewer.
ulimit -Sn 1024
. bench/mcp_listen.sh
echo "soft limit of open files at the start: 1024; the server's now: $(awk '/^Max open files/ { print $4 }' "/proc/$server/limits")"
python3 bench/mcp_waiting_crowd.py "$port" "$server"
