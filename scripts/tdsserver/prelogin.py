"""The pre-login exchange: the options the client sends, the server's answer, and what the two
encryption values together decide."""

import struct

VERSION = 0x00
ENCRYPTION = 0x01
INSTANCE = 0x02
THREAD_ID = 0x03
MARS = 0x04
TERMINATOR = 0xFF

ENCRYPT_OFF = 0x00
ENCRYPT_ON = 0x01
ENCRYPT_NOT_SUP = 0x02
ENCRYPT_REQ = 0x03
MODES = {'off': ENCRYPT_OFF, 'on': ENCRYPT_ON, 'not-supported': ENCRYPT_NOT_SUP,
         'required': ENCRYPT_REQ}

# The outcomes of the table.
NONE = 'none'
LOGIN_ONLY = 'login-only'
FULL = 'full'
SERVER_ENDS = 'server-ends'
CLIENT_ENDS = 'client-ends'

# The version this server gives itself: SQL Server 2022's major and minor, build 1000.
SERVER_VERSION = struct.pack('>BBHH', 16, 0, 1000, 0)
OPTION = struct.Struct('>BHH')


def parse(payload):
    """The options as {token: bytes}."""
    options = {}
    at = 0
    while at < len(payload) and payload[at] != TERMINATOR:
        token, offset, length = OPTION.unpack_from(payload, at)
        options[token] = payload[offset:offset + length]
        at += OPTION.size
    return options


def client_facts(options):
    encryption = options.get(ENCRYPTION, bytes([ENCRYPT_OFF]))[0]
    version = options.get(VERSION, bytes(6))
    major, minor, build, sub = struct.unpack('>BBHH', version[:6].ljust(6, b'\0'))
    mars = options.get(MARS, b'\0')[:1] == b'\x01'
    return {'encryption': encryption, 'version': f'{major}.{minor}.{build}.{sub}', 'mars': mars}


def answer(server_encryption):
    """The server's options: its version, its encryption value, no instance, no MARS."""
    values = [(VERSION, SERVER_VERSION), (ENCRYPTION, bytes([server_encryption])),
              (INSTANCE, b'\0'), (THREAD_ID, b''), (MARS, b'\0')]
    offset = OPTION.size * len(values) + 1
    heads, bodies = [], []
    for token, value in values:
        heads.append(OPTION.pack(token, offset, len(value)))
        bodies.append(value)
        offset += len(value)
    return b''.join(heads) + bytes([TERMINATOR]) + b''.join(bodies)


def negotiate(client, configured):
    """(the server's answer, the outcome) for the client's encryption value and the server's
    setting. SQL Server answers ON to a client that asks for encryption and NOT_SUP to one that
    cannot do it, when its own setting leaves the choice to the client; FreeTDS reads an answer
    of OFF as "the login alone inside TLS", as MS-TDS's table has it."""
    client_wants = client in (ENCRYPT_ON, ENCRYPT_REQ)
    if configured == ENCRYPT_NOT_SUP:
        return ENCRYPT_NOT_SUP, CLIENT_ENDS if client_wants else NONE
    if configured == ENCRYPT_OFF:
        if client == ENCRYPT_NOT_SUP:
            return ENCRYPT_NOT_SUP, NONE
        return (ENCRYPT_ON, FULL) if client_wants else (ENCRYPT_OFF, LOGIN_ONLY)
    return configured, SERVER_ENDS if client == ENCRYPT_NOT_SUP else FULL
