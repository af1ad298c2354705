# Used by bench/mcp_slow_clients.sh: the tool server on 127.0.0.1:PORT
# while 150 clients from 127.0.0.2 send it heads of 4 MiB bodies, each with
# a new random bearer token, as fast as it answers them. Beside the flood,
# from 127.0.0.1, the first 1 MiB tools/call of each of 20 new callers (the
# tokens fresh-1 to fresh-20) and 20 such calls with the token `bench`,
# which the server checked before the flood, a pair every half second.
# Prints for each group how many got 200 within 5 s and what the others
# got; every wait has a limit.
#
#   python3 bench/mcp_bearer_flood.py PORT
import asyncio
import collections
import secrets
import sys

port = int(sys.argv[1])
crowd, callers = "127.0.0.2", "127.0.0.1"
limit = 5  # seconds a call may take
call_head = b'{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_projects","arguments":{"pad":"'
call_tail = b'"}}}'
call = call_head + b"x" * ((1 << 20) - len(call_head) - len(call_tail)) + call_tail


def post(token, length, body=b""):
    return (b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            b"Authorization: Bearer " + token + b"\r\nContent-Length: %d\r\n\r\n" % length + body)


async def status_of(source, request):
    # The reply's status to a request on a fresh connection from `source`.
    reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0))
    try:
        writer.write(request)
        await writer.drain()
        line = await reader.readline()
        return line.split()[1].decode() if line.startswith(b"HTTP/") else "closed"
    finally:
        writer.close()


async def flooding(stop):
    # Till `stop` is set: wait_for may swallow a cancel.
    while not stop.is_set():
        token = secrets.token_hex(16).encode()
        try:
            await asyncio.wait_for(status_of(crowd, post(token, 4 << 20)), 10)
        except (OSError, asyncio.TimeoutError):
            await asyncio.sleep(0.05)


async def timed_call(token):
    try:
        return await asyncio.wait_for(status_of(callers, post(token, len(call), call)), limit)
    except asyncio.TimeoutError:  # before OSError, which it is
        return "none"
    except OSError:
        return "closed"


def summary(statuses):
    ok = statuses.count("200")
    others = collections.Counter(s for s in statuses if s != "200")
    rest = ", ".join(f"{n} {status}" for status, n in others.most_common())
    return f"{ok} of {len(statuses)}" + (f" ({rest})" if rest else "")


async def main():
    if await timed_call(b"bench") != "200":
        sys.exit("the tool server did not answer the checked caller before the flood")
    stop = asyncio.Event()
    flood = [asyncio.ensure_future(flooding(stop)) for _ in range(150)]
    await asyncio.sleep(2)
    pairs = []
    for n in range(1, 21):
        pairs.append(asyncio.gather(timed_call(b"fresh-%d" % n), timed_call(b"bench")))
        await asyncio.sleep(0.5)
    fresh, checked = zip(*await asyncio.gather(*pairs))
    stop.set()
    for task in flood:
        task.cancel()
    await asyncio.wait(flood, timeout=15)
    print(f"new callers' first 1 MiB calls, 200 within {limit} s: {summary(fresh)} (aim: 19 of 20)")
    print(f"the checked caller's 1 MiB calls, 200 within {limit} s: {summary(checked)} (aim: 20 of 20)")


asyncio.run(main())
