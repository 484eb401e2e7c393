# SPDX-License-Identifier: MIT
"""A static web server for the browser tests, as a host would serve the
unpacked zip, which can also be slow or refuse a file:

    serve.py PORT [--slow NAME=SECONDS]... [--refuse NAME]...

A slow file is answered after that many seconds; a refused one with
403 Forbidden. Everything else as Python's own http.server serves it, from
the current folder, on 127.0.0.1.
"""

import argparse
import functools
import http.server
import os
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    slow = {}
    refused = set()

    def send_head(self):
        name = os.path.basename(self.path.split("?", 1)[0])
        if name in self.refused:
            self.send_error(403)
            return None
        time.sleep(self.slow.get(name, 0))
        return super().send_head()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--slow", action="append", default=[])
    parser.add_argument("--refuse", action="append", default=[])
    args = parser.parse_args()
    Handler.slow = {name: float(seconds) for name, seconds in (s.split("=") for s in args.slow)}
    Handler.refused = set(args.refuse)
    # .wasm as the type browsers stream-compile; .webmanifest as its own.
    Handler.extensions_map = dict(Handler.extensions_map, **{".wasm": "application/wasm",
                                                             ".webmanifest": "application/manifest+json"})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), functools.partial(Handler, directory="."))
    server.serve_forever()


if __name__ == "__main__":
    main()
