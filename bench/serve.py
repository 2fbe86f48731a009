#!/usr/bin/env python3
"""Serves a generated site on loopback for the browser benchmarks, with
HTTP/1.1 keep-alive (as every web server in use offers; python's own
http.server speaks HTTP/1.0, one connection per file).

  bench/serve.py FOLDER PORT
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body go out in separate writes: without this, each answer on
    # a kept connection waits for the client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass


folder, port = sys.argv[1], int(sys.argv[2])
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=folder))
server.serve_forever()
