# SPDX-License-Identifier: MIT
"""Just enough of the D-Bus wire protocol, in the standard library, to call
a desktop's methods and own a name on a bus of the test's own: connect to a
unix socket, authenticate as this process's user, send a method call and
read its reply.

Values go out and come back as Python values: integers, booleans, strings,
lists, tuples for structs, dicts for arrays of dict entries, and a Variant
for a variant going out (one coming back is unwrapped). A connection made
with unix_fds passes file descriptors: an "h" argument is an index into
the call's fds.
"""

import array
import os
import socket
import struct

_ALIGN = {"y": 1, "b": 4, "n": 2, "q": 2, "i": 4, "u": 4, "x": 8, "t": 8, "d": 8, "h": 4,
          "s": 4, "o": 4, "g": 1, "a": 4, "(": 8, "{": 8, "v": 1}
_FIXED = {"y": "B", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q", "d": "d", "h": "I"}


class Variant:
    def __init__(self, signature, value):
        self.signature = signature
        self.value = value


class DBusError(RuntimeError):
    pass


def _one_type(signature, i=0):
    """The end of the single complete type that starts at signature[i]."""
    c = signature[i]
    if c == "a":
        return _one_type(signature, i + 1)
    if c in "({":
        close = ")" if c == "(" else "}"
        i += 1
        while signature[i] != close:
            i = _one_type(signature, i)
        return i + 1
    return i + 1


def _types(signature):
    out, i = [], 0
    while i < len(signature):
        j = _one_type(signature, i)
        out.append(signature[i:j])
        i = j
    return out


class _Writer:
    def __init__(self):
        self.data = bytearray()

    def pad(self, n):
        self.data += b"\0" * (-len(self.data) % n)

    def put(self, t, value):
        self.pad(_ALIGN[t[0]])
        c = t[0]
        if c in _FIXED:
            self.data += struct.pack("<" + _FIXED[c], value)
        elif c == "b":
            self.data += struct.pack("<I", 1 if value else 0)
        elif c in "so":
            raw = value.encode()
            self.data += struct.pack("<I", len(raw)) + raw + b"\0"
        elif c == "g":
            raw = value.encode()
            self.data += struct.pack("<B", len(raw)) + raw + b"\0"
        elif c == "v":
            self.put("g", value.signature)
            self.put(value.signature, value.value)
        elif c == "(":
            for inner, item in zip(_types(t[1:-1]), value):
                self.put(inner, item)
        elif c == "a":
            inner = t[1:]
            at = len(self.data)
            self.data += b"\0\0\0\0"
            self.pad(_ALIGN[inner[0]])
            start = len(self.data)
            items = value.items() if inner[0] == "{" else value
            for item in items:
                if inner[0] == "{":
                    key_type, value_type = _types(inner[1:-1])
                    self.pad(8)
                    self.put(key_type, item[0])
                    self.put(value_type, item[1])
                else:
                    self.put(inner, item)
            struct.pack_into("<I", self.data, at, len(self.data) - start)
        else:
            raise ValueError(f"cannot send D-Bus type {t!r}")


class _Reader:
    def __init__(self, data, at=0):
        self.data = data
        self.at = at

    def pad(self, n):
        self.at += -self.at % n

    def get(self, t):
        self.pad(_ALIGN[t[0]])
        c = t[0]
        if c in _FIXED:
            fmt = "<" + _FIXED[c]
            (value,) = struct.unpack_from(fmt, self.data, self.at)
            self.at += struct.calcsize(fmt)
            return value
        if c == "b":
            return self.get("u") != 0
        if c in "so":
            n = self.get("u")
            value = self.data[self.at:self.at + n].decode()
            self.at += n + 1
            return value
        if c == "g":
            n = self.data[self.at]
            value = self.data[self.at + 1:self.at + 1 + n].decode()
            self.at += n + 2
            return value
        if c == "v":
            return self.get(self.get("g"))
        if c == "(":
            return tuple(self.get(inner) for inner in _types(t[1:-1]))
        if c == "a":
            n = self.get("u")
            inner = t[1:]
            self.pad(_ALIGN[inner[0]])
            end = self.at + n
            if inner[0] == "{":
                key_type, value_type = _types(inner[1:-1])
                out = {}
                while self.at < end:
                    self.pad(8)
                    key = self.get(key_type)
                    out[key] = self.get(value_type)
                return out
            items = []
            while self.at < end:
                items.append(self.get(inner))
            return items
        raise ValueError(f"cannot read D-Bus type {t!r}")


class Connection:
    """A connection to the bus at `address` ("unix:path=...")."""

    def __init__(self, address, timeout=10.0, unix_fds=False):
        path = dict(part.split("=", 1) for part in address.split(":", 1)[1].split(","))["path"]
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.settimeout(timeout)
        self._socket.connect(path)
        self._buffer = b""
        self._serial = 0
        uid = str(os.getuid()).encode().hex()
        self._socket.sendall(b"\0AUTH EXTERNAL " + uid.encode() + b"\r\n")
        answer = self._line()
        if not answer.startswith(b"OK "):
            raise DBusError(f"the bus refused us: {answer!r}")
        if unix_fds:
            self._socket.sendall(b"NEGOTIATE_UNIX_FD\r\n")
            answer = self._line()
            if answer != b"AGREE_UNIX_FD":
                raise DBusError(f"the bus passes no file descriptors: {answer!r}")
        self._socket.sendall(b"BEGIN\r\n")
        self.unique_name = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "Hello")[0]

    def close(self):
        self._socket.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _line(self):
        while b"\r\n" not in self._buffer:
            self._receive()
        line, self._buffer = self._buffer.split(b"\r\n", 1)
        return line

    def _receive(self):
        chunk = self._socket.recv(65536)
        if not chunk:
            raise DBusError("the bus closed the connection")
        self._buffer += chunk

    def _take(self, n):
        while len(self._buffer) < n:
            self._receive()
        data, self._buffer = self._buffer[:n], self._buffer[n:]
        return data

    def call(self, destination, path, interface, member, signature="", *args, fds=()):
        """Calls a method and returns its reply's values as a list; raises
        DBusError with the error's name and message where it fails."""
        self._serial += 1
        body = _Writer()
        for t, value in zip(_types(signature), args):
            body.put(t, value)
        fields = [(1, Variant("o", path)), (3, Variant("s", member)), (6, Variant("s", destination))]
        if interface:
            fields.append((2, Variant("s", interface)))
        if signature:
            fields.append((8, Variant("g", signature)))
        if fds:
            fields.append((9, Variant("u", len(fds))))
        header = _Writer()
        header.data += struct.pack("<cBBBII", b"l", 1, 0, 1, len(body.data), self._serial)
        header.put("a(yv)", fields)
        header.pad(8)
        message = bytes(header.data) + bytes(body.data)
        if fds:
            sent = self._socket.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
            self._socket.sendall(message[sent:])
        else:
            self._socket.sendall(message)
        while True:
            kind, reply_to, fields, values = self._message()
            if kind in (2, 3) and reply_to == self._serial:
                if kind == 3:
                    raise DBusError(f"{fields.get(4)}: {values[0] if values else ''}")
                return values

    def _message(self):
        fixed = self._take(16)
        if fixed[:1] != b"l":
            raise DBusError("a big-endian message, which this client does not read")
        _, kind, _, _, body_length, _, fields_length = struct.unpack("<cBBBIII", fixed)
        rest = self._take(fields_length + (-(16 + fields_length) % 8) + body_length)
        data = fixed + rest
        reader = _Reader(data, 12)
        fields = dict(reader.get("a(yv)"))
        reader.pad(8)
        signature = fields.get(8, "")
        values = [reader.get(t) for t in _types(signature)]
        return kind, fields.get(5), fields, values

    def own(self, name):
        """Takes a well-known name on the bus, as a service would."""
        (result,) = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "RequestName", "su", name, 4)
        if result not in (1, 4):
            raise DBusError(f"could not own {name}: RequestName gave {result}")
