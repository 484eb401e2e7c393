# SPDX-License-Identifier: MIT
"""An X display reached over a slow link: a proxy in front of an X server's
local socket that holds every byte back for a fixed time each way, as a
remote session's network does. Bandwidth is not limited; only the latency
grows. The proxy is a display of its own, on the abstract socket that Xlib
tries first for a local display, with the lock file an X server keeps, so
that no server takes its number; a network namespace without loopback (as
the Debian root's runs are) still reaches it."""

import collections
import os
import socket
import threading
import time

# Numbers far above the ones the tests' servers pick for themselves.
FIRST_NUMBER = 500


class SlowLink:
    def __init__(self, display, one_way_seconds):
        """`display` is a local one (":N"); the proxy's own display is in
        `self.display`."""
        self.target = "/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0]
        self.delay = one_way_seconds
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.lock = None
        for number in range(FIRST_NUMBER, FIRST_NUMBER + 200):
            lock = f"/tmp/.X{number}-lock"
            try:
                fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except FileExistsError:
                continue
            try:
                self.listener.bind(f"\0/tmp/.X11-unix/X{number}")
            except OSError:
                os.close(fd)
                os.unlink(lock)
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            self.lock = lock
            break
        else:
            raise RuntimeError("no free X display number for the slow link")
        self.display = f":{number}"
        self.listener.listen(16)
        self.closed = False
        self.sockets = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                server.connect(self.target)
            except OSError:
                client.close()
                continue
            self.sockets += [client, server]
            for source, sink in ((client, server), (server, client)):
                pending = collections.deque()
                ready = threading.Condition()
                threading.Thread(target=self._read, args=(source, pending, ready), daemon=True).start()
                threading.Thread(target=self._write, args=(sink, pending, ready), daemon=True).start()

    def _read(self, source, pending, ready):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            with ready:
                pending.append((time.monotonic() + self.delay, data))
                ready.notify()
            if not data:
                return

    def _write(self, sink, pending, ready):
        while True:
            with ready:
                while not pending:
                    ready.wait()
                due, data = pending.popleft()
            time.sleep(max(0.0, due - time.monotonic()))
            if not data:
                try:
                    sink.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            try:
                sink.sendall(data)
            except OSError:
                return

    def close(self):
        self.closed = True
        self.listener.close()
        if self.lock:
            os.unlink(self.lock)
            self.lock = None
        for s in self.sockets:
            try:
                s.close()
            except OSError:
                pass
