#!/bin/sh
# The tool server's memory under large bodies, side by side with the idle
# server: the peak while it decodes one 4 MiB ping whose params hold 420,000
# small keys, the peak while 200 clients each send a 4 MiB body at once, and
# what it still holds 5 s after that burst; the same burst from 200 tokens,
# each new to the server, with the replies and what their checks cost the
# platform; then the same for 400 clients that each send a head of nearly
# 1 MiB slowly, in 64 KiB pieces. Figures come from the server's /proc
# status (VmHWM, reset between phases, and VmRSS). The platform is a
# stand-in that accepts the clients' tokens, so that their bodies get room.
# The load goes to 127.0.0.1 only and every request has a time limit. Run by
# hand after `make`:
#
#   bench/mcp_http_memory.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is missing: scripts/install-deps" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }

accepted="bench $(seq -f 'burst-%g' 200)"
. bench/mcp_platform.sh
. bench/mcp_listen.sh
url="http://127.0.0.1:$port/mcp"
limit=4194304

# A ping of exactly 4 MiB: 420,000 keys of four base-36 digits in params,
# then a pad.
awk -v keys=420000 -v size=$limit 'BEGIN {
  digits = "0123456789abcdefghijklmnopqrstuvwxyz"
  head = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"params\":{"
  printf "%s", head
  for (i = 0; i < keys; i++) {
    n = i; key = ""
    for (d = 0; d < 4; d++) { key = substr(digits, n % 36 + 1, 1) key; n = int(n / 36) }
    printf "%s\"%s\":0", (i ? "," : ""), key
  }
  printf "},\"pad\":\""
  for (pad = size - length(head) - keys * 9 + 1 - 11; pad > 0; pad--) printf "x"
  printf "\"}"
}' >"$work/keys.json"
# A ping of exactly 4 MiB, nearly all of it one string.
{
  printf '{"jsonrpc":"2.0","id":1,"method":"ping","pad":"'
  head -c $((limit - 49)) /dev/zero | tr '\0' x
  printf '"}'
} >"$work/large.json"
for body in keys large; do
  [ "$(wc -c <"$work/$body.json")" -eq $limit ] || { echo "$body.json is not 4 MiB" >&2; exit 1; }
done

resetPeak() { echo 5 >"/proc/$server/clear_refs"; }
post() {
  curl -s --max-time 120 -o /dev/null -w '%{http_code}\n' -H 'Content-Type: application/json' \
    -H 'Authorization: Bearer bench' "$@"
}

# A server that does not answer the ping measures nothing worth knowing.
[ "$(post --data-binary @"$work/keys.json" "$url")" = 200 ] ||
  { echo "vornctl mcp did not answer the 4 MiB ping" >&2; exit 1; }
sleep 1
idle=$(status VmRSS)

resetPeak
post --data-binary @"$work/keys.json" "$url" >/dev/null
decodePeak=$(status VmHWM)

# 200 transfers at once from one curl; each has its own output.
set --
for _ in $(seq 200); do set -- "$@" -o /dev/null "$url"; done
resetPeak
post --parallel --parallel-immediate --parallel-max 200 --data-binary @"$work/large.json" "$@" >"$work/codes" 2>/dev/null
burstPeak=$(status VmHWM)
sleep 5
held=$(status VmRSS)

ok=$(grep -c '^200$' "$work/codes" || true)
busy=$(grep -c '^503$' "$work/codes" || true)
other=$((200 - ok - busy))

# The same burst from 200 tokens, each checked with the platform at once:
# one curl, a transfer for each token.
set --
for n in $(seq 200); do
  [ "$n" -eq 1 ] || set -- "$@" --next
  set -- "$@" -s --max-time 120 -o /dev/null -w '%{http_code}\n' -H 'Content-Type: application/json' \
    -H "Authorization: Bearer burst-$n" --data-binary @"$work/large.json" "$url"
done
checked=$(platform_stats)
resetPeak
curl --parallel --parallel-immediate --parallel-max 200 "$@" >"$work/token-codes" 2>/dev/null || true
tokensPeak=$(status VmHWM)
tokensCost=$(platform_cost "$checked")
tokensOk=$(grep -c '^200$' "$work/token-codes" || true)
tokensBusy=$(grep -c '^503$' "$work/token-codes" || true)
tokensOther=$((200 - tokensOk - tokensBusy))

# 400 clients at once, each sending a head of nearly 1 MiB slowly.
resetPeak
python3 bench/mcp_slow_heads.py "$port" >"$work/head-codes"
headPeak=$(status VmHWM)
sleep 5
headHeld=$(status VmRSS)
headOk=$(grep -c '^200$' "$work/head-codes" || true)
headBusy=$(grep -c '^503$' "$work/head-codes" || true)
headOther=$((400 - headOk - headBusy))

row='%-40s %10s %16s   %s\n'
printf "$row" "" "RSS MiB" "above idle MiB" "aim"
printf "$row" "idle server" "$(mib "$idle")" "" ""
printf "$row" "peak: one ping of 420,000 keys" "$(mib "$decodePeak")" "$(mib $((decodePeak - idle)))" "<= 32 above idle"
printf "$row" "peak: 200 bodies of 4 MiB at once" "$(mib "$burstPeak")" "$(mib $((burstPeak - idle)))" "<= 400"
printf "$row" "held 5 s after the burst" "$(mib "$held")" "$(mib $((held - idle)))" "<= 64"
printf "$row" "peak: the same from 200 tokens" "$(mib "$tokensPeak")" "$(mib $((tokensPeak - idle)))" "<= 400"
printf "$row" "peak: 400 slow heads of ~1 MiB at once" "$(mib "$headPeak")" "$(mib $((headPeak - idle)))" "<= 400"
printf "$row" "held 5 s after the heads" "$(mib "$headHeld")" "$(mib $((headHeld - idle)))" "<= 64"
echo "replies to the burst: $ok 200, $busy 503, $other other (aim: none other, at least 100 200)"
echo "replies to the 200 tokens: $tokensOk 200, $tokensBusy 503, $tokensOther other (aim: 200 200)"
echo "the 200 tokens' checks at the platform: $tokensCost"
echo "replies to the heads: $headOk 200, $headBusy 503, $headOther other (aim: none other)"
