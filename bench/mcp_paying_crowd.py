# Used by bench/mcp_slow_clients.sh: the tool server on 127.0.0.1:PORT
# while 300 clients from 127.0.0.2 send bodies of 4 MiB at 8,000 bytes a
# second, each coming back at once when the server lets it go, with the
# tokens of CASE: "16 tokens of one organisation" (org-crowd-…), "100
# tokens naming no organisation" (scoped to no project: scoped--…) or "100
# tokens of one organisation's project" (scoped-crowd-…). Beside it, from
# 127.0.0.1, a 1 MiB tools/call of another organisation every 3 s for 48 s,
# by turns of a new caller (fresh-1 to fresh-8) and of one checked before
# (bench). Prints how many got 200 within 5 s, the slowest, and when those
# that did not were sent; every wait has a limit.
#
#   python3 bench/mcp_paying_crowd.py PORT CASE
import asyncio
import sys
import time

from mcp_requests import large_call, post, timed_status

port, case = int(sys.argv[1]), sys.argv[2]
tokens = {
    "16 tokens of one organisation": [b"org-crowd-%d" % n for n in range(16)],
    "100 tokens naming no organisation": [b"scoped--%d" % n for n in range(100)],
    "100 tokens of one organisation's project": [b"scoped-crowd-%d" % n for n in range(100)],
}[case]
limit = 40  # seconds a call may take
within = 5


async def paced(n):
    while True:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=("127.0.0.2", 0))
        except OSError:
            await asyncio.sleep(0.1)
            continue
        try:
            writer.write(post(tokens[n % len(tokens)], length=4 << 20))
            sending = asyncio.ensure_future(pace(writer))
            try:
                while await reader.read(1 << 16):
                    pass
            finally:
                sending.cancel()
        except OSError:
            pass
        finally:
            writer.close()
        await asyncio.sleep(0.05)


async def pace(writer):
    try:
        while True:
            await asyncio.sleep(0.25)
            writer.write(b" " * 2000)
            await writer.drain()
    except OSError:
        pass  # the server let it go


async def timed_call(token, sent):
    status, seconds = await timed_status(port, post(token, large_call), limit)
    return status, seconds, sent


async def main():
    start = time.monotonic()
    crowd = [asyncio.ensure_future(paced(n)) for n in range(300)]
    calls = []
    for n in range(16):
        await asyncio.sleep(start + 3 * (n + 1) - time.monotonic())
        token = b"fresh-%d" % (n // 2 + 1) if n % 2 == 0 else b"bench"
        calls.append(asyncio.ensure_future(timed_call(token, time.monotonic() - start)))
    results = await asyncio.gather(*calls)
    for member in crowd:
        member.cancel()
    await asyncio.wait(crowd, timeout=15)
    slow = [f"{status} in {seconds:.1f} s sent at {sent:.0f} s" for status, seconds, sent in results
            if status != "200" or seconds > within]
    ok = len(results) - len(slow)
    slowest = max(seconds for _, seconds, _ in results)
    print(f"{case}: another organisation's 1 MiB calls, 200 within {within} s: {ok} of {len(results)} "
          f"(slowest {slowest:.2f} s" + (f"; {', '.join(slow)}" if slow else "") + ") (aim: all)")


asyncio.run(main())
