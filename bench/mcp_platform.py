# Used by the tool server's HTTP benchmarks: a stand-in platform on
# 127.0.0.1 that accepts the bearer tokens it is given and refuses any other
# with 401. It answers the caller's organisation (the check of a token) and
# an empty project list, writes its port to PORTFILE once it listens, and
# ends when the process OWNER has ended.
#
#   python3 bench/mcp_platform.py OWNER PORTFILE TOKEN...
import http.server
import os
import sys
import threading
import time

owner, portfile, accepted = int(sys.argv[1]), sys.argv[2], {f"Bearer {t}" for t in sys.argv[3:]}
replies = {"/api/v1/orgs/me": b'{"id": "o1", "name": "bench"}', "/api/v1/projects": b"[]"}


class Platform(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        body = replies.get(self.path)
        status = 404 if body is None else 200
        if self.headers.get("Authorization") not in accepted:
            status, body = 401, b'{"error": "invalid token"}'
        body = body or b'{"error": "not found"}'
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def watch_owner():
    while True:
        try:
            os.kill(owner, 0)
        except OSError:
            os._exit(0)
        time.sleep(0.5)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Platform)
server.daemon_threads = True
with open(portfile, "w") as f:
    f.write(str(server.server_address[1]))
threading.Thread(target=watch_owner, daemon=True).start()
server.serve_forever()
