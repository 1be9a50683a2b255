"""A TDS client that writes its own packets, without TLS, for what the real clients cannot be
made to send at a chosen moment: an attention between two requests, a request ended by the
ignore bit, a reset before a call of a prepared statement, a login of a version that no client
of the tests asks for. Its messages are built
here from [MS-TDS] as a client builds them; what the server answers is read back as bytes."""

import socket
import struct

HEADER = struct.Struct('>BBHHBB')
SQL_BATCH = 0x01
RPC = 0x03
ATTENTION = 0x06
LOGIN7 = 0x10
PRELOGIN = 0x12
END_OF_MESSAGE = 0x01
IGNORE = 0x02
RESET_CONNECTION = 0x08
SP_PREPARE = 11
SP_EXECUTE = 12
# Latin1_General_CI_AS, the collation of the texts this client sends.
COLLATION = bytes.fromhex('0904d00034')
TDS_7_4 = 0x74000004
# ALL_HEADERS as a request carries it from TDS 7.2 on: its total length, then the one
# transaction descriptor header (length, type 2, no transaction, one request outstanding).
ALL_HEADERS = struct.pack('<IIHQI', 22, 18, 2, 0, 1)
# DONE, DONEPROC and DONEINPROC carry no length: their body has 12 bytes from TDS 7.2 on.
DONE_TOKENS = {0xFD, 0xFE, 0xFF}
DONE_SIZE = 12
FEATUREEXTACK = 0xAE


def utf16(text):
    return text.encode('utf-16-le')


def hidden(password):
    """The password as LOGIN7 carries it: each byte's halves swapped, then XOR 0xA5."""
    return bytes((((b << 4) & 0xF0) | (b >> 4)) ^ 0xA5 for b in utf16(password))


def b_varchar(text):
    return bytes([len(text)]) + utf16(text)


def int_parameter(name, value, output=False):
    """An INTN parameter (NULL when value is None), by name, output or not."""
    data = b'\x00' if value is None else b'\x04' + struct.pack('<i', value)
    return b_varchar(name) + bytes([1 if output else 0, 0x26, 4]) + data


def text_parameter(name, text):
    """An NVARCHAR(4000) parameter, by name."""
    data = utf16(text)
    return (b_varchar(name) + bytes([0, 0xE7]) + struct.pack('<H', 8000) + COLLATION
            + struct.pack('<H', len(data)) + data)


def rpc(procedure, parameters):
    """An RPC request of a system procedure named by its number."""
    return ALL_HEADERS + struct.pack('<HHH', 0xFFFF, procedure, 0) + b''.join(parameters)


def prelogin():
    """VERSION and ENCRYPTION (not supported), each named by offset and length."""
    version, encryption = bytes(6), bytes([0x02])
    start = 2 * 5 + 1
    return (struct.pack('>BHH', 0x00, start, len(version))
            + struct.pack('>BHH', 0x01, start + len(version), len(encryption))
            + b'\xff' + version + encryption)


def login7(version, user, password, database):
    """LOGIN7's fixed part of 94 bytes, then its texts, each named by offset and length in
    characters; the ODBC flag of OptionFlags2 set, as FreeTDS and tedious set it."""
    texts = [('host', utf16('bare')), ('user', utf16(user)), ('password', hidden(password)),
             ('app', utf16('bare')), ('server', utf16('127.0.0.1')), ('extension', b''),
             ('library', utf16('bare')), ('language', b''), ('database', utf16(database))]
    fixed_size = 94
    offsets = b''
    data = b''
    for _, text in texts:
        offsets += struct.pack('<HH', fixed_size + len(data), len(text) // 2)
        data += text
    tail = bytes(6) + struct.pack('<HHHHHHI', fixed_size + len(data), 0, fixed_size + len(data),
                                  0, fixed_size + len(data), 0, 0)
    fixed = struct.pack('<IIIIIIBBBBiI', fixed_size + len(data), version, 4096, 7, 0, 0,
                        0x00, 0x02, 0x00, 0x00, 0, 0x0409)
    return fixed + offsets + tail + data


def tokens(payload):
    """A login's answer as (token, body) pairs: tokens that carry a 2-byte length, DONE's."""
    found = []
    at = 0
    while at < len(payload):
        token = payload[at]
        if token in DONE_TOKENS:
            size, at = DONE_SIZE, at + 1
        elif token == FEATUREEXTACK:
            # No feature acknowledged: its terminator alone.
            size, at = 1, at + 1
        else:
            size, = struct.unpack_from('<H', payload, at + 1)
            at += 3
        found.append((token, payload[at:at + size]))
        at += size
    return found


class BareClient:
    def __init__(self, port):
        self.sock = socket.create_connection(('127.0.0.1', port), timeout=30)

    def close(self):
        self.sock.close()

    def send(self, kind, payload, status=END_OF_MESSAGE):
        self.sock.sendall(HEADER.pack(kind, status, HEADER.size + len(payload), 0, 1, 0)
                          + payload)

    def receive(self, size):
        data = b''
        while len(data) < size:
            part = self.sock.recv(size - len(data))
            if not part:
                raise ConnectionError('the server closed the connection')
            data += part
        return data

    def packet(self):
        """The payload of the server's next packet, and whether it ends its message."""
        _, status, length, _, _, _ = HEADER.unpack(self.receive(HEADER.size))
        return self.receive(length - HEADER.size), bool(status & END_OF_MESSAGE)

    def message(self):
        """The payload of the server's next message (or of its rest), its packets joined."""
        parts = []
        while True:
            payload, last = self.packet()
            parts.append(payload)
            if last:
                return b''.join(parts)

    def log_in(self, password, version=TDS_7_4, user='sa', database='master'):
        """The login's answer as tokens, after a pre-login that leaves TLS out."""
        self.send(PRELOGIN, prelogin())
        self.message()
        self.send(LOGIN7, login7(version, user, password, database))
        return tokens(self.message())

    def batch(self, sql):
        """Sends a SQL batch and returns its answer's payload."""
        self.send(SQL_BATCH, ALL_HEADERS + utf16(sql))
        return self.message()
