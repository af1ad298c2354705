# Used by the tool server's HTTP benchmarks: a stand-in platform on
# 127.0.0.1 that accepts the bearer tokens it is given, each an organisation
# of its own, and every token `org-<org>-…` of an organisation named with
# --prefix (repeated or a comma list), and refuses any other with 401. It
# answers the caller's organisation (the check of a token) and an empty
# project list, keeps connections alive (HTTP/1.1), counts the checks it
# answered, those it was asked (counted as they come), the most it worked on
# at once (from when one came until its reply was written, whether its
# caller still waited or not) and the connections it accepted (GET /stats,
# whose own connections it leaves out), writes its
# port to PORTFILE once it listens, and ends when the process OWNER has
# ended. With --check-seconds MIN-MAX it takes a random time in that span to
# answer each check, as a busy platform does; with --scoped PREFIX (repeated
# or a comma list) it accepts every token `<prefix>-<org>-…` as scoped to a
# project of that organisation, and `<prefix>--…` as scoped to no project:
# 403 for the caller's organisation, and in the project list that project
# (with that `org_id`) or none.
#
#   python3 bench/mcp_platform.py [--prefix ORG]... [--scoped PREFIX]... [--check-seconds MIN-MAX] \
#     OWNER PORTFILE TOKEN...
import argparse
import http.server
import json
import os
import random
import threading
import time

options = argparse.ArgumentParser()
options.add_argument("--prefix", action="append", default=[])
options.add_argument("--scoped", action="append", default=[])
options.add_argument("--check-seconds", default="0-0")
options.add_argument("owner", type=int)
options.add_argument("portfile")
options.add_argument("tokens", nargs="*")
args = options.parse_intermixed_args()
orgs = {org for listed in args.prefix for org in listed.split(",") if org}
scoped = {prefix for listed in args.scoped for prefix in listed.split(",") if prefix}
check_least, check_most = (float(bound) for bound in args.check_seconds.split("-"))
fixed = set(args.tokens)
counts = {"checks": 0, "asked": 0, "in flight": 0, "most in flight": 0, "connections": 0, "stats connections": 0}
counting = threading.Lock()


def count(key, by=1):
    with counting:
        counts[key] += by
        if key == "in flight":
            counts["most in flight"] = max(counts["most in flight"], counts["in flight"])


def org_of(authorization):
    # The organisation a token belongs to; None for one refused.
    token = authorization.removeprefix("Bearer ") if authorization.startswith("Bearer ") else None
    if token in fixed:
        return token
    if token and token.startswith("org-"):
        org, _, rest = token[len("org-"):].partition("-")
        if org in orgs and rest:
            return org
    return None


def scope_of(authorization):
    # For a token scoped to a project, the organisation of that project ("" for
    # no project); None for any other.
    token = authorization.removeprefix("Bearer ") if authorization.startswith("Bearer ") else ""
    prefix, _, rest = token.partition("-")
    if prefix not in scoped or not rest:
        return None
    org, _, rest = rest.partition("-")
    return org if rest else None


class Platform(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        self.served, self.left_out = 0, False
        count("connections")

    def do_GET(self):
        if self.path == "/stats":
            self.stats()
            return
        self.served += 1
        if self.path == "/api/v1/orgs/me":
            count("asked")
            count("in flight")
            try:
                if check_most > 0:
                    time.sleep(random.uniform(check_least, check_most))
                self.answer()
            finally:
                count("in flight", -1)
        else:
            self.answer()

    def answer(self):
        authorization = self.headers.get("Authorization", "")
        org, project_of = org_of(authorization), scope_of(authorization)
        if project_of is not None:
            if self.path == "/api/v1/orgs/me":
                status, body = 403, {"error": "the token is scoped to a project"}
            elif self.path == "/api/v1/projects":
                status, body = 200, [{"id": "p-" + project_of, "org_id": project_of, "name": "shop"}] if project_of else []
            else:
                status, body = 403, {"error": "the token is scoped to a project"}
        elif org is None:
            status, body = 401, {"error": "invalid token"}
        elif self.path == "/api/v1/orgs/me":
            status, body = 200, {"ID": org, "Name": org}
        elif self.path == "/api/v1/projects":
            status, body = 200, []
        else:
            status, body = 404, {"error": "not found"}
        if self.path == "/api/v1/orgs/me":
            count("checks")
        self.reply(status, body)

    def stats(self):
        if not self.served and not self.left_out:
            self.left_out = True
            count("stats connections")
        with counting:
            body = {"checks": counts["checks"], "asked": counts["asked"], "most in flight": counts["most in flight"],
                    "connections": counts["connections"] - counts["stats connections"]}
        self.reply(200, body)

    def reply(self, status, body):
        data = json.dumps(body).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 1024  # a burst of checks must not find the backlog full

    def handle_error(self, request, client_address):
        pass  # a check the tool server gave up on: its connection is gone


def watch_owner():
    while True:
        try:
            os.kill(args.owner, 0)
        except OSError:
            os._exit(0)
        time.sleep(0.5)


server = Server(("127.0.0.1", 0), Platform)
with open(args.portfile, "w") as f:
    f.write(str(server.server_address[1]))
threading.Thread(target=watch_owner, daemon=True).start()
server.serve_forever()
