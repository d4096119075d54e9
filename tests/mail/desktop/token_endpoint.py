#!/usr/bin/python3
"""A token introspection endpoint (RFC 7662) for the test mail servers' oauth2 password
database, on the loopback interface only.

    token_endpoint.py PORT TOKENS PIDFILE

TOKENS holds one "TOKEN USER" pair a line, read at every request: POST /introspect with
"token=T" is answered 200 {"active": true, "username": USER} for a listed token, else 200
{"active": false} (Dovecot takes that as a refusal; a 401 would be a temporary failure).
"""

import json
import os
import sys
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

port, tokens_file, pid_file = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def user_of(token):
    try:
        with open(tokens_file) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2 and parts[0] == token:
                    return parts[1]
    except FileNotFoundError:
        pass
    return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # Dovecot's client keeps the connection

    def log_message(self, fmt, *args):
        pass  # tokens stay out of every log

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        form = urllib.parse.parse_qs(self.rfile.read(length).decode())
        user = user_of((form.get("token") or [""])[0])
        if self.path.split("?")[0] != "/introspect":
            code, answer = 404, {"error": "not_found"}
        elif user:
            code, answer = 200, {"active": True, "username": user, "token_type": "Bearer"}
        else:
            code, answer = 200, {"active": False}
        body = json.dumps(answer).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
with open(pid_file, "w") as f:
    f.write(str(os.getpid()))
server.serve_forever()
