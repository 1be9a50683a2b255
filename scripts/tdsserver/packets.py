"""TDS packets on one client connection: the 8-byte header, messages split into packets of the
negotiated size, and the byte stream under them, which TLS may wrap."""

import select
import socket
import struct

HEADER = struct.Struct('>BBHHBB')
SQL_BATCH = 0x01
RPC = 0x03
REPLY = 0x04
ATTENTION = 0x06
LOGIN7 = 0x10
PRELOGIN = 0x12
END_OF_MESSAGE = 0x01
IGNORE = 0x02
# The first packet of a request asks for the session as at the login (the second without its
# transaction, which this server never has).
RESET_CONNECTION = 0x08
RESET_SKIPPING_TRANSACTION = 0x10
# What message() gives for a message that its client ended with the ignore bit: a request
# it cancelled while still sending it, of which nothing is to be run.
IGNORED = 'ignored'
# Every message before the login has negotiated another size travels in packets of this size.
DEFAULT_PACKET_SIZE = 4096


class Closed(Exception):
    """The client has gone, or sent something that is not TDS."""


class Connection:
    def __init__(self, sock, spid):
        self.sock = sock
        self.spid = spid
        self.packet_size = DEFAULT_PACKET_SIZE
        self.tls = None
        self.inbound = bytearray()
        self.held = []

    def start_tls(self, tls):
        # Whatever followed the handshake in the same segment is already TLS records.
        leftover = bytes(self.inbound)
        self.inbound.clear()
        self.tls = tls
        if leftover:
            self.inbound += tls.decrypt(leftover)

    def stop_tls(self):
        self.tls = None

    def _receive(self, timeout):
        """Reads what the socket has, waiting at most timeout seconds (None: for ever)."""
        readable, _, _ = select.select([self.sock], [], [], timeout)
        if not readable:
            return False
        try:
            data = self.sock.recv(65536)
        except OSError as error:
            raise Closed(str(error)) from error
        if not data:
            raise Closed('the client closed the connection')
        self.inbound += self.tls.decrypt(data) if self.tls else data
        return True

    def _take_packet(self):
        if len(self.inbound) < HEADER.size:
            return None
        kind, status, length, _, _, _ = HEADER.unpack_from(self.inbound)
        if length < HEADER.size:
            raise Closed('a packet shorter than its header')
        if len(self.inbound) < length:
            return None
        payload = bytes(self.inbound[HEADER.size:length])
        del self.inbound[:length]
        return kind, status, payload

    def packet(self, timeout=None):
        """The next whole packet as (type, status, payload), or None when timeout passes first."""
        if self.held:
            return self.held.pop(0)
        while True:
            taken = self._take_packet()
            if taken:
                return taken
            if not self._receive(timeout):
                return None

    def message(self, timeout=None):
        """The next whole message as (type, payload, whether it asks for a reset), its packets
        joined; None on timeout."""
        first = self.packet(timeout)
        if first is None:
            return None
        kind, status, payload = first
        reset = bool(status & (RESET_CONNECTION | RESET_SKIPPING_TRANSACTION))
        parts = [payload]
        while not status & END_OF_MESSAGE:
            _, status, payload = self.packet()
            parts.append(payload)
        if status & IGNORE:
            return IGNORED, b'', False
        return kind, b''.join(parts), reset

    def attention_waiting(self):
        """Whether the client has sent an attention; other packets that came are kept."""
        while self._receive(0):
            pass
        while True:
            taken = self._take_packet()
            if taken is None:
                return False
            if taken[0] == ATTENTION:
                return True
            self.held.append(taken)

    def send_raw(self, data):
        try:
            self.sock.sendall(self.tls.encrypt(data) if self.tls else data)
        except OSError as error:
            raise Closed(str(error)) from error

    def writer(self, kind=REPLY):
        return MessageWriter(self, kind)

    def send_message(self, kind, payload):
        writer = self.writer(kind)
        writer.add(payload)
        writer.finish()

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class MessageWriter:
    """Collects one message and sends each packet as soon as it is full, so that a long result
    streams out while the rows are still being read."""

    def __init__(self, connection, kind):
        self.connection = connection
        self.kind = kind
        self.pending = bytearray()
        self.number = 1

    def add(self, data):
        self.pending += data
        body = self.connection.packet_size - HEADER.size
        if len(self.pending) > body:
            whole = (len(self.pending) - 1) // body * body
            self._send(self.pending[:whole], final=False)
            del self.pending[:whole]

    def _send(self, data, final):
        body = self.connection.packet_size - HEADER.size
        packets = []
        for start in range(0, max(len(data), 1), body):
            chunk = data[start:start + body]
            last = final and start + body >= len(data)
            packets.append(HEADER.pack(self.kind, END_OF_MESSAGE if last else 0,
                                       HEADER.size + len(chunk), self.connection.spid,
                                       self.number & 0xFF, 0))
            packets.append(bytes(chunk))
            self.number += 1
        self.connection.send_raw(b''.join(packets))

    def flush_unfinished(self):
        """Sends what is collected without ending the message, as a server that dies mid-result."""
        if self.pending:
            self._send(self.pending, final=False)
            self.pending.clear()

    def finish(self):
        self._send(self.pending, final=True)
        self.pending.clear()
