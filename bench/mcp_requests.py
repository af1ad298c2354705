# What the tool server's HTTP benchmarks in Python send: a POST to /mcp with
# a bearer token, a 1 MiB tools/call, and the status of a reply on a fresh
# connection with its seconds, every wait within a limit, a summary of
# such statuses, and a crowd member that sends heads with random tokens.
import asyncio
import secrets
import time

call_head = b'{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_projects","arguments":{"pad":"'
call_tail = b'"}}}'
large_call = call_head + b"x" * ((1 << 20) - len(call_head) - len(call_tail)) + call_tail


def post(token, body=b"", length=None):
    # Declaring `length` bytes of body, when given, whatever it sends.
    return (b"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
            b"Authorization: Bearer " + token + b"\r\nContent-Length: %d\r\n\r\n" % (len(body) if length is None else length)
            + body)


async def timed_status(port, request, limit):
    # The status of the reply to the request on a fresh connection from
    # 127.0.0.1 ("none" for no reply within the limit, "closed" for a
    # connection that ended first), and its seconds.
    begun = time.monotonic()
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection("127.0.0.1", port), limit)
        try:
            writer.write(request)
            line = await asyncio.wait_for(reader.readline(), limit - (time.monotonic() - begun))
            status = line.split()[1].decode() if line.startswith(b"HTTP/") else "closed"
        finally:
            writer.close()
    except asyncio.TimeoutError:  # before OSError, which it is
        status = "none"
    except OSError:
        status = "closed"
    return status, time.monotonic() - begun


def summary(results, within):
    # How many of the (status, seconds) results were 200 within `within`
    # seconds, the slowest, and each of the others.
    ok = [seconds for status, seconds in results if status == "200" and seconds <= within]
    others = [f"{status} {seconds:.1f}s" for status, seconds in results if status != "200" or seconds > within]
    slowest = max(seconds for _, seconds in results)
    return f"{len(ok)} of {len(results)} (slowest {slowest:.2f} s" + (f"; {', '.join(others)}" if others else "") + ")"


async def random_bearer_heads(port, source, stop, hold):
    # Until `stop` is set, one fresh connection after another from `source`:
    # the head of a 4 MiB body with a new random bearer token, then
    # `hold(reader)`, then the connection closed.
    while not stop.is_set():
        try:
            reader, writer = await asyncio.wait_for(
                asyncio.open_connection("127.0.0.1", port, local_addr=(source, 0)), 2)
        except (OSError, asyncio.TimeoutError):
            await asyncio.sleep(0.05)
            continue
        try:
            writer.write(post(secrets.token_hex(16).encode(), b"", 4 << 20))
            await writer.drain()
            await hold(reader)
        except (OSError, asyncio.TimeoutError):
            pass
        finally:
            writer.close()
