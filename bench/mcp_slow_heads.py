# Used by the tool server's memory benchmarks: 400 clients at once, each
# sending a head of 1,000,000 bytes to 127.0.0.1:PORT in pieces of 64 KiB a
# twentieth of a second apart, then reading its reply; all of it within 60 s.
# Prints each client's reply status, "none" for no reply.
#
#   python3 bench/mcp_slow_heads.py PORT
import asyncio
import sys

port = int(sys.argv[1])
fields = "".join(f"X-Pad-{n}: {'x' * 4000}\r\n" for n in range(249))
head = f"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n{fields}".encode()
head += b"X-End: " + b"x" * (1_000_000 - len(head) - 11) + b"\r\n\r\n"
piece = 64 << 10


async def client():
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    try:
        for at in range(0, len(head), piece):
            writer.write(head[at:at + piece])
            await writer.drain()
            await asyncio.sleep(0.05)
        line = await reader.readline()
        return line.split()[1].decode() if line.startswith(b"HTTP/") else "none"
    except OSError:
        return "none"
    finally:
        writer.close()


async def main():
    tasks = [asyncio.create_task(client()) for _ in range(400)]
    done, pending = await asyncio.wait(tasks, timeout=60)
    for task in pending:
        task.cancel()
    for task in tasks:
        print(task.result() if task in done and not task.exception() else "none")


asyncio.run(main())
