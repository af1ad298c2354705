"""The agent's web server and command line.

POST /webhook runs the agent on the task of a body signed with WEBHOOK_SECRET;
GET /healthz tells the platform the app is up. `python server.py run [words]`
runs the agent once and prints the answer (scheduled jobs use this).
"""

import hashlib
import hmac
import json
import logging
import os
import re
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

import agent

MAX_BODY_BYTES = 1024 * 1024
SIGNATURE_PREFIX = "sha256="

log = logging.getLogger("agent")


def setup_logging():
    level = logging.getLevelName((os.environ.get("LOG_LEVEL") or "info").upper())
    logging.basicConfig(
        level=level if isinstance(level, int) else logging.INFO,
        format="%(asctime)s %(levelname)s %(name)s: %(message)s",
    )


def declared_length(headers):
    text = headers.get("Content-Length", "0").strip()
    if not re.fullmatch(r"-?[0-9]+", text):
        raise ValueError(f"Content-Length {text!r} is not a whole number")
    return int(text)


def signature_ok(header, body):
    secret = os.environ.get("WEBHOOK_SECRET", "")
    if not secret or not header.startswith(SIGNATURE_PREFIX):
        return False
    expected = hmac.new(secret.encode("utf-8"), body, hashlib.sha256).hexdigest()
    given = header[len(SIGNATURE_PREFIX):]
    return hmac.compare_digest(expected.encode("ascii"), given.encode("utf-8"))


def task_of(body):
    try:
        value = json.loads(body)
    except ValueError:
        return body.decode("utf-8", "replace").strip()
    if isinstance(value, dict) and isinstance(value.get("task"), str):
        return value["task"].strip()
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


class Handler(BaseHTTPRequestHandler):
    # A client that stops sending gives its thread back after this long.
    timeout = 60

    def do_GET(self):
        if self.route() == "/healthz":
            self.answer(200, {"ok": True})
        else:
            self.answer(404, {"error": "not found"})

    def do_POST(self):
        if self.route() != "/webhook":
            self.answer(404, {"error": "not found"})
            return
        try:
            length = declared_length(self.headers)
        except ValueError as e:
            log.warning("%s %s: %s", self.command, self.route(), e)
            return
        if not 0 <= length <= MAX_BODY_BYTES:
            self.answer(413, {"error": "too large"})
            return
        body = self.rfile.read(length)
        if not signature_ok(self.headers.get("X-Vorn-Signature", ""), body):
            self.answer(401, {"error": "missing or wrong signature"})
            return
        task = task_of(body)
        if not task:
            self.answer(400, {"error": "no task"})
            return
        try:
            result = agent.run(task)
        except Exception:
            log.exception("agent run failed")
            self.answer(500, {"error": "the agent failed, see the logs"})
            return
        self.answer(200, {"result": result})

    def route(self):
        return urlsplit(self.path).path

    def answer(self, status, payload):
        body = json.dumps(payload).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    # Request logs name the method and the path only, never a body or a query.
    def log_request(self, code="-", size="-"):
        log.info("%s %s", self.command, self.route())

    def log_message(self, format, *args):
        log.warning(format, *args)


def make_server(address):
    return ThreadingHTTPServer(address, Handler)


def main(argv):
    setup_logging()
    if len(argv) > 1 and argv[1] == "run":
        task = " ".join(argv[2:]) if len(argv) > 2 else os.environ.get("TASK", "")
        print(agent.run(task))
        return
    if not os.environ.get("WEBHOOK_SECRET"):
        log.warning("WEBHOOK_SECRET is not set: the webhook refuses every request")
    port = int(os.environ.get("PORT") or "8080")
    server = make_server(("", port))
    log.info("listening on :%d", port)
    server.serve_forever()


if __name__ == "__main__":
    main(sys.argv)
