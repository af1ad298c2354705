# Used by bench/mcp_slow_clients.sh: the tool server on 127.0.0.1:PORT
# while a crowd from 127.0.0.2 sends bodies of 4 MiB at 8,000 bytes a
# second, each member coming back at once when the server lets it go, as
# CASE says. Beside it, from 127.0.0.1, a 1 MiB tools/call of another
# organisation at a steady beat: either by turns of a new caller (fresh-1 to
# fresh-8) and of one checked before (bench), every 3 s for 48 s; or by a
# caller checked before the crowd came alone, every 2 s for 40 s, whose
# token names an organisation (bench) or, beside a crowd whose tokens name
# none, names none either (scoped--caller). Prints how many got 200 within
# 5 s, the slowest, and when those that did not were sent; every wait has a
# limit.
#
#   python3 bench/mcp_paying_crowd.py PORT CASE
import asyncio
import sys
import time
from dataclasses import dataclass

from mcp_requests import large_call, post, timed_status

port, case = int(sys.argv[1]), sys.argv[2]


@dataclass
class Case:
    tokens: list  # the crowd's, one a member in turn
    members: int
    every: float  # seconds between the other organisation's calls
    calls: int
    caller: bytes  # the token checked before
    new_callers: bool  # by turns with the one checked before


def org_tokens(orgs, count):
    return [b"org-%s-%d" % (orgs[n % len(orgs)], n) for n in range(count)]


one_org, sixteen_orgs = [b"crowd"], [b"o%d" % n for n in range(1, 17)]
no_org = [b"scoped--%d" % n for n in range(16)]
cases = {
    "16 tokens of one organisation": Case(org_tokens(one_org, 16), 300, 3, 16, b"bench", True),
    "100 tokens naming no organisation": Case([b"scoped--%d" % n for n in range(100)], 300, 3, 16, b"bench", True),
    "100 tokens of one organisation's project":
        Case([b"scoped-crowd-%d" % n for n in range(100)], 300, 3, 16, b"bench", True),
}
for members in (60, 300):
    for crowd, tokens, caller in (("16 tokens of one organisation", org_tokens(one_org, 16), b"bench"),
                                  ("tokens of 16 organisations", org_tokens(sixteen_orgs, 16), b"bench"),
                                  ("16 tokens naming none, the caller's none", no_org, b"scoped--caller")):
        cases[f"{members}, {crowd}"] = Case(tokens, members, 2, 20, caller, False)
chosen = cases[case]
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
            writer.write(post(chosen.tokens[n % len(chosen.tokens)], length=4 << 20))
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


def caller(n):
    if chosen.new_callers and n % 2 == 0:
        return b"fresh-%d" % (n // 2 + 1)
    return chosen.caller


async def main():
    if not chosen.new_callers:
        # Checked before the crowd comes.
        status, _, _ = await timed_call(chosen.caller, 0)
        if status != "200":
            sys.exit(f"{case}: the checked caller's first call answered {status}")
    start = time.monotonic()
    crowd = [asyncio.ensure_future(paced(n)) for n in range(chosen.members)]
    calls = []
    for n in range(chosen.calls):
        await asyncio.sleep(start + chosen.every * (n + 1) - time.monotonic())
        calls.append(asyncio.ensure_future(timed_call(caller(n), time.monotonic() - start)))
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
