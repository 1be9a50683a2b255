"""LOGIN7: the fixed part, then texts named by offset and length in UTF-16 characters."""

import struct

FIXED = struct.Struct('<IIIIIIBBBBiI')
# Where each text's offset and length stand in the fixed part.
TEXTS = {'host': 36, 'user': 40, 'password': 44, 'app': 48, 'server': 52, 'library': 60,
         'language': 64, 'database': 68}
F_ODBC = 0x02
F_EXTENSION = 0x10
VERSIONS = {0x70000000: '7.0', 0x71000000: '7.1', 0x71000001: '7.1', 0x72090002: '7.2',
            0x730A0003: '7.3A', 0x730B0003: '7.3B', 0x74000004: '7.4'}
# The versions this server speaks: 7.2 to 7.4. Below 7.2 the tokens are encoded otherwise
# (2-byte line numbers and user types, 4-byte row counts, no request headers), so such a
# login is refused rather than answered in encodings its client cannot read.
OLDEST = 0x72090002
NEWEST = 0x74000004
SPOKEN = sorted(version for version in VERSIONS if version >= OLDEST)


def reveal(password):
    """The client hides each byte by swapping its halves and then XOR 0xA5; undo both."""
    return bytes(((b ^ 0xA5) << 4 & 0xF0) | ((b ^ 0xA5) >> 4) for b in password)


def _text(payload, place, hidden=False):
    offset, length = struct.unpack_from('<HH', payload, place)
    raw = payload[offset:offset + 2 * length]
    return (reveal(raw) if hidden else raw).decode('utf-16-le', 'replace')


def parse(payload):
    (_, version, packet_size, client_version, client_pid, _, flags1, flags2, type_flags,
     flags3, _, lcid) = FIXED.unpack_from(payload)
    login = {'tds_version': version, 'packet_size': packet_size,
             'client_version': client_version, 'client_pid': client_pid,
             'option_flags1': flags1, 'option_flags2': flags2, 'type_flags': type_flags,
             'option_flags3': flags3, 'odbc': bool(flags2 & F_ODBC),
             'extension': bool(flags3 & F_EXTENSION), 'lcid': lcid}
    for name, place in TEXTS.items():
        login[name] = _text(payload, place, hidden=name == 'password')
    return login


def answered_version(version):
    """The version LOGINACK names for a login of 7.2 or later: the newest this server speaks
    that is not newer than the client's, so that a client is never answered in a version
    above its own."""
    return max(spoken for spoken in SPOKEN if spoken <= version)


def version_name(version):
    return VERSIONS.get(version, f'0x{version:08X}')
