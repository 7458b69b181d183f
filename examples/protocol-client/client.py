#!/usr/bin/env python3
"""A room-service client written from docs/protocol.md alone.

It connects over ENet (the system's libenet.so.7 through ctypes), logs in, creates a room, raises an event to
everyone in the room (itself included) and reads it back, then leaves and disconnects. Standard library only;
msgpack is encoded and decoded by the few functions below (only the forms the protocol uses).

    python3 client.py [--host 127.0.0.1] [--port 7350] [--timeout 10]

Exit status 0 when the event came back as sent, 1 otherwise (the reason is printed).
"""
import argparse
import ctypes
import struct
import sys
import time

# ---------------------------------------------------------------------------------------------- msgpack


class Ext:
    """A msgpack ext value: protocol Value types such as Int64 (3) or Vector3 (4)."""

    def __init__(self, code, data):
        self.code, self.data = code, data

    def __repr__(self):
        return f"Ext({self.code}, {self.data!r})"


class Float32(float):
    """A float written as msgpack float 32 (the protocol's Float32)."""


def pack(value):
    if value is None:
        return b"\xc0"
    if value is True:
        return b"\xc3"
    if value is False:
        return b"\xc2"
    if isinstance(value, int):  # the shortest form, as the protocol's writers use
        if 0 <= value <= 0x7F or -32 <= value < 0:
            return struct.pack(">b", value) if value < 0 else bytes([value])
        if value > 0:
            for head, fmt, top in ((0xCC, ">B", 0xFF), (0xCD, ">H", 0xFFFF), (0xCE, ">I", 0xFFFFFFFF)):
                if value <= top:
                    return bytes([head]) + struct.pack(fmt, value)
            return b"\xcf" + struct.pack(">Q", value)
        for head, fmt, bottom in ((0xD0, ">b", -0x80), (0xD1, ">h", -0x8000), (0xD2, ">i", -0x80000000)):
            if value >= bottom:
                return bytes([head]) + struct.pack(fmt, value)
        return b"\xd3" + struct.pack(">q", value)
    if isinstance(value, Float32):
        return b"\xca" + struct.pack(">f", value)
    if isinstance(value, float):
        return b"\xcb" + struct.pack(">d", value)
    if isinstance(value, str):
        data = value.encode("utf-8")
        n = len(data)
        head = bytes([0xA0 | n]) if n < 32 else b"\xd9" + bytes([n]) if n < 256 else b"\xda" + struct.pack(">H", n)
        return head + data
    if isinstance(value, (bytes, bytearray)):
        n = len(value)
        return (b"\xc4" + bytes([n]) if n < 256 else b"\xc5" + struct.pack(">H", n)) + bytes(value)
    if isinstance(value, (list, tuple)):
        n = len(value)
        head = bytes([0x90 | n]) if n < 16 else b"\xdc" + struct.pack(">H", n)
        return head + b"".join(pack(item) for item in value)
    if isinstance(value, dict):
        # Tables are written in key order: integers ascending, then texts by their bytes.
        keys = sorted(value, key=lambda k: (1, k.encode("utf-8"), 0) if isinstance(k, str) else (0, b"", k))
        n = len(keys)
        head = bytes([0x80 | n]) if n < 16 else b"\xde" + struct.pack(">H", n)
        return head + b"".join(pack(k) + pack(value[k]) for k in keys)
    if isinstance(value, Ext):
        return b"\xc7" + bytes([len(value.data)]) + struct.pack(">b", value.code) + value.data
    raise TypeError(f"cannot encode {type(value).__name__}")


def unpack(data):
    """The one object in `data`; ValueError when bytes are missing or left over."""
    value, end = _unpack(data, 0)
    if end != len(data):
        raise ValueError("bytes after the object")
    return value


def _take(data, at, n):
    if at + n > len(data):
        raise ValueError("truncated")
    return data[at:at + n], at + n


def _unpack(data, at):
    raw, at = _take(data, at, 1)
    b = raw[0]
    if b <= 0x7F:
        return b, at
    if b >= 0xE0:
        return b - 0x100, at
    if 0x80 <= b <= 0x8F:
        return _map(data, at, b & 0x0F)
    if 0x90 <= b <= 0x9F:
        return _array(data, at, b & 0x0F)
    if 0xA0 <= b <= 0xBF:
        raw, at = _take(data, at, b & 0x1F)
        return raw.decode("utf-8"), at
    simple = {0xC0: None, 0xC2: False, 0xC3: True}
    if b in simple:
        return simple[b], at
    fixed = {0xCA: ">f", 0xCB: ">d", 0xCC: ">B", 0xCD: ">H", 0xCE: ">I", 0xCF: ">Q",
             0xD0: ">b", 0xD1: ">h", 0xD2: ">i", 0xD3: ">q"}
    if b in fixed:
        raw, at = _take(data, at, struct.calcsize(fixed[b]))
        return struct.unpack(fixed[b], raw)[0], at
    sizes = {0xC4: ">B", 0xC5: ">H", 0xC6: ">I", 0xD9: ">B", 0xDA: ">H", 0xDB: ">I",
             0xDC: ">H", 0xDD: ">I", 0xDE: ">H", 0xDF: ">I", 0xC7: ">B", 0xC8: ">H", 0xC9: ">I"}
    if b in sizes:
        raw, at = _take(data, at, struct.calcsize(sizes[b]))
        n = struct.unpack(sizes[b], raw)[0]
        if b in (0xC4, 0xC5, 0xC6):
            return _take(data, at, n)
        if b in (0xD9, 0xDA, 0xDB):
            raw, at = _take(data, at, n)
            return raw.decode("utf-8"), at
        if b in (0xDC, 0xDD):
            return _array(data, at, n)
        if b in (0xDE, 0xDF):
            return _map(data, at, n)
        code, at = _take(data, at, 1)
        raw, at = _take(data, at, n)
        return Ext(struct.unpack(">b", code)[0], raw), at
    fixext = {0xD4: 1, 0xD5: 2, 0xD6: 4, 0xD7: 8, 0xD8: 16}
    if b in fixext:
        code, at = _take(data, at, 1)
        raw, at = _take(data, at, fixext[b])
        return Ext(struct.unpack(">b", code)[0], raw), at
    raise ValueError(f"not msgpack: 0x{b:02x}")


def _array(data, at, n):
    items = []
    for _ in range(n):
        item, at = _unpack(data, at)
        items.append(item)
    return items, at


def _map(data, at, n):
    table = {}
    for _ in range(n):
        key, at = _unpack(data, at)
        table[key], at = _unpack(data, at)
    return table, at


# ---------------------------------------------------------------------------------------------- ENet


class ENetAddress(ctypes.Structure):
    _fields_ = [("host", ctypes.c_uint32), ("port", ctypes.c_uint16)]


class ENetPacket(ctypes.Structure):
    _fields_ = [("referenceCount", ctypes.c_size_t), ("flags", ctypes.c_uint32),
                ("data", ctypes.POINTER(ctypes.c_uint8)), ("dataLength", ctypes.c_size_t),
                ("freeCallback", ctypes.c_void_p), ("userData", ctypes.c_void_p)]


class ENetEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("peer", ctypes.c_void_p), ("channelID", ctypes.c_uint8),
                ("data", ctypes.c_uint32), ("packet", ctypes.POINTER(ENetPacket))]


EVENT_CONNECT, EVENT_DISCONNECT, EVENT_RECEIVE = 1, 2, 3
PACKET_FLAG_RELIABLE = 1

# docs/protocol.md, "Transport": 4 application channels + 1 for the handshake, the connect data, the welcome.
APP_CHANNELS = 4
ENET_CHANNELS = APP_CHANNELS + 1
CONNECT_DATA = (0x687641 << 8) | APP_CHANNELS
WELCOME = b"\x01"
DISCONNECT_DATA = {0: "time-out", 1: "request", 2: "refused (transport settings)", 3: "server full",
                   4: "server shutdown"}

# Message numbers and enumerations (docs/protocol.md, "Messages" and "Enumerations").
CONNECT, CREATE_ROOM, LEAVE_ROOM, RAISE_EVENT = 1, 5, 9, 12
CONNECT_RESULT, ROOM_JOINED, ROOM_LEFT, EVENT_DATA, OPERATION_ERROR, DISCONNECT_NOTICE = 40, 46, 47, 53, 55, 71
PROTOCOL_VERSION = 3
RECEIVERS_ALL, DO_NOT_CACHE = 1, 0


class Connection:
    def __init__(self, library="libenet.so.7"):
        self.enet = ctypes.CDLL(library)
        e = self.enet
        e.enet_host_create.restype = ctypes.c_void_p
        e.enet_host_create.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_size_t, ctypes.c_uint32,
                                       ctypes.c_uint32]
        e.enet_host_connect.restype = ctypes.c_void_p
        e.enet_host_connect.argtypes = [ctypes.c_void_p, ctypes.POINTER(ENetAddress), ctypes.c_size_t,
                                        ctypes.c_uint32]
        e.enet_host_service.argtypes = [ctypes.c_void_p, ctypes.POINTER(ENetEvent), ctypes.c_uint32]
        e.enet_host_flush.argtypes = [ctypes.c_void_p]
        e.enet_host_destroy.argtypes = [ctypes.c_void_p]
        e.enet_address_set_host.argtypes = [ctypes.POINTER(ENetAddress), ctypes.c_char_p]
        e.enet_packet_create.restype = ctypes.POINTER(ENetPacket)
        e.enet_packet_create.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_uint32]
        e.enet_packet_destroy.argtypes = [ctypes.POINTER(ENetPacket)]
        e.enet_peer_send.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.POINTER(ENetPacket)]
        e.enet_peer_disconnect.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
        if e.enet_initialize() != 0:
            raise RuntimeError("enet_initialize failed")
        self.host = e.enet_host_create(None, 1, ENET_CHANNELS, 0, 0)
        if not self.host:
            raise RuntimeError("cannot open a UDP socket")
        self.peer = None
        self.frames = []

    def connect(self, host, port, deadline):
        address = ENetAddress(0, port)
        if self.enet.enet_address_set_host(ctypes.byref(address), host.encode()) != 0:
            raise RuntimeError(f"cannot resolve {host}")
        self.peer = self.enet.enet_host_connect(self.host, ctypes.byref(address), ENET_CHANNELS, CONNECT_DATA)
        linked = False
        while time.monotonic() < deadline:
            event = self._service(50)
            if event is None:
                continue
            kind, channel, data = event
            if kind == EVENT_CONNECT:
                linked = True
            elif kind == EVENT_DISCONNECT:
                raise RuntimeError(f"the server ended the connect: {DISCONNECT_DATA.get(data, data)}")
            elif kind == EVENT_RECEIVE and channel == APP_CHANNELS and data == WELCOME and linked:
                return  # the transport is up: frames may flow
            elif kind == EVENT_RECEIVE and channel < APP_CHANNELS:
                self.frames.append(data)  # a frame that overtook the welcome
        raise RuntimeError("no welcome from the server in time")

    def send(self, message):
        """One message as one frame, reliable, on channel 0."""
        frame = pack(message)
        packet = self.enet.enet_packet_create(frame, len(frame), PACKET_FLAG_RELIABLE)
        if self.enet.enet_peer_send(self.peer, 0, packet) != 0:
            raise RuntimeError("the connection refused the frame")
        self.enet.enet_host_flush(self.host)

    def receive(self, wanted, deadline):
        """The next message whose type is in `wanted`; others are printed and skipped."""
        while time.monotonic() < deadline:
            while self.frames:
                message = unpack(self.frames.pop(0))
                if message[0] in wanted:
                    return message
                if message[0] in (OPERATION_ERROR, DISCONNECT_NOTICE):
                    raise RuntimeError(f"server refused: {message}")
                print(f"  (skipped message {message[0]})")
            event = self._service(50)
            if event is None:
                continue
            kind, channel, data = event
            if kind == EVENT_DISCONNECT:
                raise RuntimeError(f"disconnected: {DISCONNECT_DATA.get(data, data)}")
            if kind == EVENT_RECEIVE and channel < APP_CHANNELS:
                self.frames.append(data)
        raise RuntimeError(f"no message of type {sorted(wanted)} in time")

    def close(self, deadline):
        if self.peer:
            self.enet.enet_peer_disconnect(self.peer, 1)  # 1: the client asks to leave
            while time.monotonic() < deadline:
                event = self._service(50)
                if event and event[0] == EVENT_DISCONNECT:
                    break
        self.enet.enet_host_destroy(self.host)
        self.enet.enet_deinitialize()

    def _service(self, timeout_ms):
        event = ENetEvent()
        result = self.enet.enet_host_service(self.host, ctypes.byref(event), timeout_ms)
        if result < 0:
            raise RuntimeError("servicing the connection failed")
        if result == 0:
            return None
        if event.type == EVENT_RECEIVE:
            packet = event.packet.contents
            data = ctypes.string_at(packet.data, packet.dataLength)
            self.enet.enet_packet_destroy(event.packet)
            return event.type, event.channelID, data
        return event.type, event.channelID, event.data


# ---------------------------------------------------------------------------------------------- the session


def run(host, port, timeout):
    deadline = time.monotonic() + timeout
    connection = Connection()
    try:
        connection.connect(host, port, deadline)
        print(f"transport connected to {host}:{port}")

        connection.send([CONNECT, PROTOCOL_VERSION, "example-1.0", "Example", "", ""])
        _, result, text, session_id, server_time, server_version, user_id, _region = connection.receive(
            {CONNECT_RESULT}, deadline)
        if result != 0:
            raise RuntimeError(f"login refused ({result}): {text}")
        print(f"logged in: session {session_id}, user '{user_id}', server time {server_time:.3f} s, "
              f"protocol {server_version}")

        # RoomOptions: maxPlayers, isOpen, isVisible, customProperties, listedPropertyKeys, cleanupCacheOnLeave,
        # publishUserId, emptyRoomTtlMs, playerTtlMs, password. Then the creator's playerProperties.
        options = [4, True, True, {"mode": "example"}, ["mode"], True, False, 0, 0, ""]
        connection.send([CREATE_ROOM, "", options, {"colour": "red"}])
        joined = connection.receive({ROOM_JOINED}, deadline)
        room, actor, created = joined[1], joined[2], joined[7]
        print(f"in room '{room}' as actor {actor} (created: {created})")

        content = {1: 42, "text": "hello", "pi": Float32(3.25), "list": [1, -2, "three"]}
        # code, content, receivers, targetActors, reliable, channel, caching, filter [code, senderActor, match]
        connection.send([RAISE_EVENT, 7, content, RECEIVERS_ALL, [], True, 0, DO_NOT_CACHE, [None, 0, {}]])
        _, code, back, sender, event_time, from_cache, channel = connection.receive({EVENT_DATA}, deadline)
        print(f"event {code} from actor {sender} at {event_time:.3f} s: {back}")
        if code != 7 or sender != actor or from_cache or channel != 0 or back != content:
            raise RuntimeError(f"the event came back changed: {code} {back} from {sender}")

        connection.send([LEAVE_ROOM, False])
        connection.receive({ROOM_LEFT}, deadline)
        print("left the room")
        return 0
    except (RuntimeError, ValueError) as error:
        print(f"failed: {error}", file=sys.stderr)
        return 1
    finally:
        connection.close(time.monotonic() + 1.0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=7350)
    parser.add_argument("--timeout", type=float, default=10.0, help="seconds for the whole session")
    args = parser.parse_args()
    return run(args.host, args.port, args.timeout)


if __name__ == "__main__":
    sys.exit(main())
