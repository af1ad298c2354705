# Used by bench/mcp_slow_clients.sh: the tool server on 127.0.0.1:PORT (the
# process PID) while a crowd of 400 from 127.0.0.2 to 127.0.0.60, 6 or 7 an
# address, sends heads of 4 MiB bodies, each with a new random bearer token,
# and leaves each 0.2 s after it, for 20 s. Beside it, from 127.0.0.1, 20
# tools/list on fresh connections, one every 0.75 s, and the first 1 MiB
# tools/call of 10 new callers (the tokens fresh-1 to fresh-10), one every
# 1.5 s. Then what the crowd cost the stand-in platform (its stats at
# STATS_URL, a platform of the case's own): the checks it was asked, on how
# many connections, and the most it worked on at once. Then what is left
# once the crowd has gone: the checks the platform was asked after, and the
# server's threads, descriptors (of them the kept connections to the
# platform and the callers' connections), the callers' connections in
# CLOSE-WAIT (held or still queued) and the listen queue when it went and 5,
# 10 and 15 s later, beside the idle server. Every wait has a limit.
#
#   python3 bench/mcp_leaving_crowd.py PORT PID STATS_URL
import asyncio
import json
import os
import sys
import time
import urllib.parse
import urllib.request

from mcp_requests import large_call, post, random_bearer_heads, summary, timed_status

port, pid, stats_url = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
platform_port = urllib.parse.urlsplit(stats_url).port
crowd_addresses = [f"127.0.0.{n}" for n in range(2, 61)]
crowd_size = 400
crowd_seconds = 20
tools_list = b'{"jsonrpc":"2.0","id":1,"method":"tools/list"}'


def platform():
    with urllib.request.urlopen(stats_url, timeout=10) as reply:
        return json.load(reply)


def held():
    # Threads, descriptors, those of kept connections to the platform and of
    # callers' connections, callers' connections in CLOSE-WAIT, and the
    # listen queue.
    with open(f"/proc/{pid}/status") as status:
        threads = next(int(line.split()[1]) for line in status if line.startswith("Threads:"))
    sockets = set()
    descriptors = 0
    for fd in os.listdir(f"/proc/{pid}/fd"):
        descriptors += 1
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            sockets.add(target[len("socket:["):-1])
    kept = connections = close_wait = queue = 0
    with open("/proc/net/tcp") as table:
        for line in list(table)[1:]:
            fields = line.split()
            local_port, remote_port = (int(end.split(":")[1], 16) for end in fields[1:3])
            if remote_port == platform_port and fields[9] in sockets:
                kept += 1
            if local_port != port:
                continue
            if fields[3] == "0A":  # listening: its receive queue is the accept queue
                queue = int(fields[4].split(":")[1], 16)
                continue
            connections += fields[9] in sockets
            close_wait += fields[3] == "08"  # those not yet taken from the queue too
    return threads, descriptors, kept, connections, close_wait, queue


def shown(state):
    threads, descriptors, kept, connections, close_wait, queue = state
    return (f"{threads} threads, {descriptors} descriptors ({kept} kept connections to the platform, "
            f"{connections} callers'), {close_wait} in CLOSE-WAIT, listen queue {queue}")


async def main():
    idle, before = held(), platform()
    stop = asyncio.Event()
    crowd = [asyncio.ensure_future(
                 random_bearer_heads(port, crowd_addresses[n % len(crowd_addresses)], stop, lambda _: asyncio.sleep(0.2)))
             for n in range(crowd_size)]
    await asyncio.sleep(3)
    lists, calls = [], []
    for n in range(1, 11):
        lists.append(asyncio.ensure_future(timed_status(port, post(b"bench", tools_list), 30)))
        calls.append(asyncio.ensure_future(timed_status(port, post(b"fresh-%d" % n, large_call), 30)))
        await asyncio.sleep(0.75)
        lists.append(asyncio.ensure_future(timed_status(port, post(b"bench", tools_list), 30)))
        await asyncio.sleep(0.75)
    await asyncio.sleep(crowd_seconds - 18)
    stop.set()
    await asyncio.wait(crowd, timeout=15)
    gone = time.monotonic()
    at_the_platform, when_gone = platform(), held()
    lists, calls = await asyncio.gather(asyncio.gather(*lists), asyncio.gather(*calls))
    print(f"tools/list beside it, 200 within 1 s: {summary(lists, 1)} (aim: all)")
    print(f"new callers' first 1 MiB calls, 200 within 10 s: {summary(calls, 10)} (aim: all)")
    later = {}
    for after in (5, 10, 15):
        await asyncio.sleep(max(0, gone + after - time.monotonic()))
        later[after] = held()
    checks = at_the_platform["asked"] - before["asked"]
    connections = at_the_platform["connections"] - before["connections"]
    print(f"checks at the platform: {checks} on {connections} connections, "
          f"{checks / max(connections, 1):.1f} a connection (aim: at least 4), "
          f"at most {at_the_platform['most in flight']} at once (aim: at most 64)")
    print(f"checks the platform was asked after the crowd left: {platform()['asked'] - at_the_platform['asked']} "
          f"(aim: a handful)")
    print(f"idle: {shown(idle)}")
    print(f"as the crowd left: {shown(when_gone)}")
    for after, state in later.items():
        print(f"{after} s after: {shown(state)}")


asyncio.run(main())
