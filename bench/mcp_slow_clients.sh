#!/bin/sh
# The tool server's answers to its ordinary clients while a crowd of idle or
# slow ones holds on to it, each case against a fresh server, beside the
# same on the idle server. Crowds: 2,100 connections that send nothing;
# 2,100 that send a head slowly, a field every 3 s (slowloris); 2,100 that
# ask GET /healthz once and then stay silent; 64 POSTs declaring a body of
# 4 MiB and sending none; 64 chunked POSTs sending no chunk; 97 heads of
# 16.5 KB never finished; 300 bodies of 4 MiB sent a byte every 2 s; 300
# bodies of 4 MiB paced at 8,000 and at 3,500 bytes a second (above the
# pace floor), each member with a token of its own that the platform
# refuses; the same at 8,000 bytes a second with one token it accepts, and
# from 127.0.0.2 with 16 and with 4 tokens of one organisation. Each
# member comes back at once when the server lets it go. Once the crowd is
# in (the paced bodies past what they send before they ask for room), a
# tools/list and a ping go on a fresh connection and on a kept-alive
# one opened before the crowd came (reopened, as pooling clients do, when
# the server has closed it meanwhile), then a 1 MiB tools/call sent at full
# speed; each shows its status and seconds. Then new callers' first large
# calls and a checked caller's beside a flood of random bearer tokens from
# 127.0.0.2 (bench/mcp_bearer_flood.py), with the checks the platform
# answered on each of its connections. Then a crowd that leaves
# (bench/mcp_leaving_crowd.py) beside a slow and a quick platform of its
# own, and crowds of paced bodies whose tokens pay as one organisation,
# those naming none among them, beside a 1 MiB call of another organisation
# every 3 s, then crowds of 60 and 300 paced bodies from
# one address (16 tokens of one organisation, tokens of 16 organisations, 16
# tokens naming none) beside a caller checked before, whose 1 MiB call goes
# every 2 s (bench/mcp_paying_crowd.py). Last, what the
# server holds 10 s after 400 clients sent heads of nearly 1 MiB slowly
# (VmRSS). The platform is a stand-in that accepts the tokens of the probes,
# of the callers and of the crowds said to have accepted ones. The probes go from 127.0.0.1, the
# crowds from there too unless said, and every wait has a limit. Run by hand
# after `make`:
#
#   bench/mcp_slow_clients.sh [path/to/vornctl]
set -eu
cd "$(dirname "$0")/.."
bin=${1:-build/vornctl}
[ -x "$bin" ] || { echo "build first: make" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 1; }
# The crowd and the server each hold over 2,100 descriptors.
[ "$(ulimit -n)" -ge 4096 ] || ulimit -n 4096 || { echo "allow 4096 open files: ulimit -n 4096" >&2; exit 1; }
accepted="bench paced $(seq -f 'fresh-%g' 20)"
orgs=crowd
. bench/mcp_platform.sh

# One case on a server of its own: `crowd NAME` prints a line a probe: the
# probe, its status, its seconds and a note. Run in a subshell, whose exit
# stops the server.
crowd() {
  . bench/mcp_listen.sh
  python3 - "$port" "$1" <<'PY'
import asyncio, sys, time

port, case = int(sys.argv[1]), sys.argv[2]
limit = 40  # seconds a probe may wait


def auth_of(token):
    return b"Host: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: Bearer " + token + b"\r\n"


auth = auth_of(b"bench")


def post(body, fields=b""):
    return b"POST /mcp HTTP/1.1\r\n" + auth + fields + b"Content-Length: %d\r\n\r\n" % len(body) + body


health = b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
tools_list = post(b'{"jsonrpc":"2.0","id":1,"method":"tools/list"}')
ping = post(b'{"jsonrpc":"2.0","id":2,"method":"ping"}')
call_head = b'{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_projects","arguments":{"pad":"'
call_tail = b'"}}}'
large_call = post(call_head + b"x" * ((1 << 20) - len(call_head) - len(call_tail)) + call_tail)


async def connect(source="127.0.0.1"):
    return await asyncio.open_connection("127.0.0.1", port, limit=1 << 20, local_addr=(source, 0))


async def reply(reader):
    head = await reader.readuntil(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    length = next((int(l.split(":", 1)[1]) for l in lines if l.lower().startswith("content-length:")), 0)
    await reader.readexactly(length)
    return lines[0].split()[1]


async def exchange(reader, writer, request):
    writer.write(request)
    await writer.drain()
    return await reply(reader)


async def until_closed(reader, writer):
    while await reader.read(1 << 16):
        pass


async def trickling(reader, writer, start, piece, every):
    writer.write(start)
    await writer.drain()
    sending = asyncio.ensure_future(send_every(writer, piece, every))
    try:
        await until_closed(reader, writer)
    finally:
        sending.cancel()


async def send_every(writer, piece, every):
    try:
        for n in range(1 << 30):
            await asyncio.sleep(every)
            writer.write(piece if isinstance(piece, bytes) else piece(n))
            await writer.drain()
    except OSError:
        pass  # the server let it go


async def idle(reader, writer):
    await until_closed(reader, writer)


async def slowloris(reader, writer):
    await trickling(reader, writer, b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n", lambda n: b"X-%d: v\r\n" % n, 3)


async def kept_alive(reader, writer):
    await exchange(reader, writer, health)
    await until_closed(reader, writer)


async def declared(reader, writer):
    writer.write(b"POST /mcp HTTP/1.1\r\n" + auth + b"Content-Length: 4194304\r\n\r\n")
    await until_closed(reader, writer)


async def chunked(reader, writer):
    writer.write(b"POST /mcp HTTP/1.1\r\n" + auth + b"Transfer-Encoding: chunked\r\n\r\n")
    await until_closed(reader, writer)


async def unfinished_head(reader, writer):
    writer.write(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + b"x" * 16500 + b"\r\n")
    await until_closed(reader, writer)


async def trickled_body(reader, writer):
    await trickling(reader, writer, b"POST /mcp HTTP/1.1\r\n" + auth + b"Content-Length: 4194304\r\n\r\n", b" ", 2)


def paced_body(rate, tokens=()):
    # A body of 4 MiB at `rate` bytes a second, in quarters of a second, with
    # one of `tokens` in turn; the member's own token when none are given.
    async def behave(reader, writer, n):
        token = tokens[n % len(tokens)] if tokens else b"crowd-%d" % n
        head = b"POST /mcp HTTP/1.1\r\n" + auth_of(token) + b"Content-Length: 4194304\r\n\r\n"
        await trickling(reader, writer, head, b" " * (rate // 4), 0.25)
    return behave


def alone(behave):
    return lambda reader, writer, n: behave(reader, writer)


crowds = {
    "idle server": (0, alone(idle)),
    "2,100 idle connections": (2100, alone(idle)),
    "2,100 slowloris heads": (2100, alone(slowloris)),
    "2,100 kept-alive, silent": (2100, alone(kept_alive)),
    "64 POSTs of 4 MiB sending none": (64, alone(declared)),
    "64 chunked POSTs, no chunk": (64, alone(chunked)),
    "97 heads of 16.5 KB unfinished": (97, alone(unfinished_head)),
    "300 bodies trickling": (300, alone(trickled_body)),
    "300 bodies at 8,000 B/s": (300, paced_body(8000)),
    "300 bodies at 3,500 B/s": (300, paced_body(3500)),
    "300 at 8,000 B/s, one token": (300, paced_body(8000, [b"paced"])),
    "300 at 8,000 B/s, 16-token org": (300, paced_body(8000, [b"org-crowd-%d" % n for n in range(16)])),
    "300 at 8,000 B/s, 4-token org": (300, paced_body(8000, [b"org-crowd-%d" % n for n in range(4)])),
}
# Where a crowd comes from, when not 127.0.0.1 like the probes.
sources = {
    "300 at 8,000 B/s, 16-token org": "127.0.0.2",
    "300 at 8,000 B/s, 4-token org": "127.0.0.2",
}
small_body = 64 << 10  # read before a body asks for room
# Seconds from the crowd's arrival to the probes: long enough for paced
# bodies to be past what they send before they ask for room.
settle = {
    "300 bodies at 8,000 B/s": small_body / 8000 + 4,
    "300 bodies at 3,500 B/s": small_body / 3500 + 4,
    "300 at 8,000 B/s, one token": small_body / 8000 + 4,
    "300 at 8,000 B/s, 16-token org": small_body / 8000 + 4,
    "300 at 8,000 B/s, 4-token org": small_body / 8000 + 4,
}
connected = 0


async def member(behave, n, source):
    global connected
    while True:
        try:
            reader, writer = await connect(source)
        except OSError:
            await asyncio.sleep(0.1)
            continue
        connected += 1
        try:
            await behave(reader, writer, n)
        except (OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError):
            pass
        finally:
            connected -= 1
            writer.close()
        await asyncio.sleep(0.05)


async def timed(name, probe):
    begun = time.monotonic()
    try:
        status, note = await asyncio.wait_for(probe(), limit)
    except asyncio.TimeoutError:  # before OSError, which it is
        status, note = "none", ""
    except (OSError, asyncio.IncompleteReadError):
        status, note = "closed", ""
    print(f"{name}\t{status}\t{time.monotonic() - begun:.2f}\t{note}", flush=True)


async def fresh(request):
    reader, writer = await connect()
    try:
        return await exchange(reader, writer, request), ""
    finally:
        writer.close()


class KeptAlive:
    async def open(self):
        self.reader, self.writer = await connect()
        await exchange(self.reader, self.writer, health)

    async def send(self, request):
        note = ""
        # A pooling client looks before it reuses: a connection the server
        # closed while idle has its end waiting to be read.
        try:
            closed = await asyncio.wait_for(self.reader.read(1), 0.01) == b""
        except asyncio.TimeoutError:
            closed = False
        if closed:
            self.writer.close()
            await self.open()
            note = "reopened"
        return await exchange(self.reader, self.writer, request), note


async def main():
    size, behave = crowds[case]
    kept = KeptAlive()
    await kept.open()
    source = sources.get(case, "127.0.0.1")
    members = [asyncio.ensure_future(member(behave, n, source)) for n in range(size)]
    for _ in range(100):
        if connected >= size:
            break
        await asyncio.sleep(0.1)
    await asyncio.sleep(settle.get(case, 2))
    await timed("fresh tools/list", lambda: fresh(tools_list))
    await timed("fresh ping", lambda: fresh(ping))
    await timed("kept-alive tools/list", lambda: kept.send(tools_list))
    await timed("kept-alive ping", lambda: kept.send(ping))
    await timed("1 MiB tools/call", lambda: fresh(large_call))
    for task in members:
        task.cancel()
    await asyncio.gather(*members, return_exceptions=True)


asyncio.run(main())
PY
}

probes=
for case in "idle server" "2,100 idle connections" "2,100 slowloris heads" "2,100 kept-alive, silent" \
  "64 POSTs of 4 MiB sending none" "64 chunked POSTs, no chunk" "97 heads of 16.5 KB unfinished" \
  "300 bodies trickling" "300 bodies at 8,000 B/s" "300 bodies at 3,500 B/s" "300 at 8,000 B/s, one token" \
  "300 at 8,000 B/s, 16-token org" "300 at 8,000 B/s, 4-token org"; do
  probes="$probes$(crowd "$case" | awk -v crowd="$case" '{ print crowd "\t" $0 }')
"
done

# The flood of random bearer tokens, on a server of its own.
flood=$(
  . bench/mcp_listen.sh
  before=$(platform_stats)
  python3 bench/mcp_bearer_flood.py "$port"
  echo "its checks at the platform: $(platform_cost "$before") (aim: at least 10 a connection)"
)

# A crowd that leaves, each case on a server of its own: beside a platform
# that takes 1 to 2 s a check, and beside one that answers at once.
leaving_slow=$(
  platform_flags="--check-seconds 1-2"
  . bench/mcp_platform.sh
  . bench/mcp_listen.sh
  python3 bench/mcp_leaving_crowd.py "$port" "$server" "$VORN_API_URL/stats"
)
leaving_fast=$(
  . bench/mcp_platform.sh
  . bench/mcp_listen.sh
  python3 bench/mcp_leaving_crowd.py "$port" "$server" "$VORN_API_URL/stats"
)

# Crowds of paced bodies whose tokens pay as one, beside a platform that
# takes 1 to 2 s a check.
paying=$(
  platform_flags="--check-seconds 1-2 --scoped scoped"
  . bench/mcp_platform.sh
  for case in "16 tokens of one organisation" "100 tokens naming no organisation" \
    "100 tokens of one organisation's project"; do
    (
      . bench/mcp_listen.sh
      python3 bench/mcp_paying_crowd.py "$port" "$case"
    )
  done
)

# Crowds of paced bodies from one address beside a caller checked before,
# with a platform that answers at once.
beside=$(
  orgs="crowd $(seq -f 'o%g' 16)"
  platform_flags="--scoped scoped"
  . bench/mcp_platform.sh
  for members in 60 300; do
    for crowd in "16 tokens of one organisation" "tokens of 16 organisations" \
      "16 tokens naming none, the caller's none"; do
      (
        . bench/mcp_listen.sh
        python3 bench/mcp_paying_crowd.py "$port" "$members, $crowd"
      )
    done
  done
)

# 400 slow heads of nearly 1 MiB, and what is held 10 s after.
. bench/mcp_listen.sh
curl -s -o /dev/null --max-time 10 http://127.0.0.1:"$port"/healthz
idle=$(status VmRSS)
python3 bench/mcp_slow_heads.py "$port" >"$work/head-codes"
sleep 10
held=$(status VmRSS)

# A row a case; each cell the status and the seconds it took.
awk -F '\t' '
  NF >= 3 { key = $1 SUBSEP $2; cell[key] = $3 " " $4 "s" ($5 != "" ? " (" $5 ")" : "")
    if (!($1 in seen)) { seen[$1] = 1; cases[++n] = $1 } }
  END {
    split("fresh tools/list|fresh ping|kept-alive tools/list|kept-alive ping|1 MiB tools/call", probe, "|")
    printf "%-32s", "crowd"; for (p = 1; p <= 5; p++) printf " %-24s", probe[p]; printf "\n"
    for (c = 1; c <= n; c++) {
      printf "%-32s", cases[c]
      for (p = 1; p <= 5; p++) printf " %-24s", cell[cases[c], probe[p]]
      printf "\n"
    }
  }' <<EOF
$probes
EOF
echo "aim: each tools/list and ping 200 within 1 s, the 1 MiB tools/call 200 within 5 s"
echo "beside a flood of random bearer tokens from 150 clients on 127.0.0.2:"
echo "$flood" | sed 's/^/  /'
echo "beside 400 clients on 127.0.0.2 to 127.0.0.60 that send heads of 4 MiB bodies with a new random bearer token"
echo "each and leave 0.2 s after, for 20 s, with a platform that takes 1 to 2 s a check:"
echo "$leaving_slow" | sed 's/^/  /'
echo "the same with a platform that answers at once:"
echo "$leaving_fast" | sed 's/^/  /'
echo "beside 300 bodies of 4 MiB at 8,000 B/s from 127.0.0.2, with a platform that takes 1 to 2 s a check:"
echo "$paying" | sed 's/^/  /'
echo "beside crowds of bodies of 4 MiB at 8,000 B/s from 127.0.0.2, with a platform that answers at once:"
echo "$beside" | sed 's/^/  /'
printf 'held 10 s after 400 slow heads of ~1 MiB: %s MiB, %s above the idle server (aim: <= 32 MiB); replies: %s\n' \
  "$(mib "$held")" "$(mib $((held - idle)))" "$(sort "$work/head-codes" | uniq -c | awk '{ printf "%s%s %s", sep, $1, $2; sep = ", " }')"
