#!/bin/sh
# Throughput of "vornctl volumes cp" through the exec gateway (real sshd, the
# test WebSocket bridge on loopback) against "ssh ... cat" straight to the
# same sshd, both ways (best of three runs), with the peak memory of
# vornctl. Run by hand:
#
#   bench/volume_copy.sh [MiB]        (default 256)
set -eu
cd "$(dirname "$0")/.."
. bench/timed.sh
mib=${1:-256}
cmake --build build --target vornctl volume_copy_env >/dev/null

work=$(mktemp -d)
helper=
cleanup() {
  [ -z "$helper" ] || kill "$helper" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/data" "$work/local" "$work/home"
head -c $((mib * 1024 * 1024)) /dev/urandom >"$work/local/source.bin"

mkfifo "$work/control"
build/bench/volume_copy_env "$work/data" <"$work/control" >"$work/env" &
helper=$!
exec 3>"$work/control" # the helper serves while this stays open
until grep -q '^ready=1' "$work/env" 2>/dev/null; do sleep 0.1; done
. "$work/env"
export VORN_API_URL VORN_TOKEN HOME="$work/home"

ssh_direct() {
  ssh -q -o BatchMode=yes -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null \
    -i "$SSH_KEY" -p "$SSH_PORT" "$SSH_USER@127.0.0.1" "$@"
}


vornctl_up() {
  /usr/bin/time -f '%M' -o "$work/peak-up" build/vornctl volumes cp "$work/local/source.bin" \
    "web:$work/data/up.bin" --project shop 2>/dev/null
}
vornctl_down() {
  /usr/bin/time -f '%M' -o "$work/peak-down" build/vornctl volumes cp "web:$work/data/up.bin" \
    "$work/local/down.bin" --project shop 2>/dev/null
}
direct_up() { ssh_direct "cat > '$work/data/direct.bin'" <"$work/local/source.bin"; }
direct_down() { ssh_direct "cat '$work/data/direct.bin'" >"$work/local/direct-down.bin"; }

up=$(timed vornctl_up)
up_direct=$(timed direct_up)
down=$(timed vornctl_down)
down_direct=$(timed direct_down)
cmp "$work/local/source.bin" "$work/data/up.bin"
cmp "$work/local/source.bin" "$work/local/down.bin"

report() { # direction, vornctl seconds, direct seconds, peak KiB
  awk -v d="$1" -v v="$2" -v s="$3" -v m="$mib" -v p="$4" 'BEGIN {
    printf "%-5s vornctl %7.1f MiB/s   ssh cat %7.1f MiB/s   ratio %.2f   peak memory %d KiB\n",
      d, m / v, m / s, s / v, p }'
}
echo "$mib MiB each way"
report up "$up" "$up_direct" "$(tail -n 1 "$work/peak-up")"
report down "$down" "$down_direct" "$(tail -n 1 "$work/peak-down")"
