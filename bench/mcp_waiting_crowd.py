# Used by bench/mcp_open_files.sh: the tool server on 127.0.0.1:PORT (the
# process PID) while a crowd of 700 from 127.0.0.2 to 127.0.0.60, 11 or 12
# an address, sends heads of 4 MiB bodies, each with a new random bearer
# token, and waits for the reply (a platform that takes its time keeps them
# waiting for their checks), coming back at once with another when answered
# or let go. Once the crowd is in, from 127.0.0.1: 20 tools/list on fresh
# connections, one every 0.5 s, and 10 1 MiB tools/call with the token
# `bench`, checked before the crowd came, one every second. Prints how many
# of each got 200 in time, and the server's descriptors by kind at their
# most while the crowd waited, beside the idle server. Every wait has a limit.
#
#   python3 bench/mcp_waiting_crowd.py PORT PID
import asyncio
import collections
import os
import sys

from mcp_requests import large_call, post, random_bearer_heads, summary, timed_status

port, pid = int(sys.argv[1]), int(sys.argv[2])
crowd_addresses = [f"127.0.0.{n}" for n in range(2, 61)]
crowd_size = 700
tools_list = b'{"jsonrpc":"2.0","id":1,"method":"tools/list"}'
waiting = 0


def descriptors():
    # The server's descriptors by kind: sockets, event loops' and watches'
    # (eventpoll), wake-ups (eventfd), timers (timerfd), pipes and files.
    kinds = collections.Counter()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("anon_inode:"):
            kinds[target[len("anon_inode:"):].strip("[]")] += 1
        else:
            kinds[target.split(":")[0] if ":[" in target else "file"] += 1
    return kinds


def shown(kinds):
    return f"{sum(kinds.values())} (" + ", ".join(f"{n} {kind}" for kind, n in sorted(kinds.items())) + ")"


async def waits_for_reply(reader):
    global waiting
    waiting += 1
    try:
        await asyncio.wait_for(reader.read(1), 15)
    finally:
        waiting -= 1


async def sampled(most, stop):
    while not stop.is_set():
        kinds = descriptors()
        if sum(kinds.values()) > sum(most.values()):
            most.clear()
            most.update(kinds)
        await asyncio.sleep(0.5)


async def main():
    if (await timed_status(port, post(b"bench", large_call), 30))[0] != "200":
        sys.exit("the tool server did not answer the checked caller before the crowd")
    idle = descriptors()
    stop = asyncio.Event()
    crowd = [asyncio.ensure_future(
                 random_bearer_heads(port, crowd_addresses[n % len(crowd_addresses)], stop, waits_for_reply))
             for n in range(crowd_size)]
    for _ in range(200):
        if waiting >= crowd_size * 0.95:
            break
        await asyncio.sleep(0.1)
    most = collections.Counter()
    sampling = asyncio.ensure_future(sampled(most, stop))
    in_at_most = waiting
    lists, calls = [], []
    for n in range(20):
        lists.append(asyncio.ensure_future(timed_status(port, post(b"bench", tools_list), 30)))
        if n % 2 == 0:
            calls.append(asyncio.ensure_future(timed_status(port, post(b"bench", large_call), 30)))
        await asyncio.sleep(0.5)
        in_at_most = max(in_at_most, waiting)
    lists, calls = await asyncio.gather(asyncio.gather(*lists), asyncio.gather(*calls))
    stop.set()
    await asyncio.wait(crowd + [sampling], timeout=20)
    print(f"the crowd: up to {in_at_most} connected and waiting")
    print(f"tools/list beside it, 200 within 1 s: {summary(lists, 1)} (aim: all)")
    print(f"the checked caller's 1 MiB calls, 200 within 5 s: {summary(calls, 5)} (aim: all)")
    print(f"descriptors: idle {shown(idle)}; at most beside the crowd {shown(most)}")


asyncio.run(main())
