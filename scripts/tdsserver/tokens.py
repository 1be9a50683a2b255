"""The tokens of the server's answers, each built as bytes."""

import struct

from . import types

LOGINACK = 0xAD
ENVCHANGE = 0xE3
ERROR = 0xAA
INFO = 0xAB
DONE = 0xFD
DONEPROC = 0xFE
DONEINPROC = 0xFF
COLMETADATA = 0x81
ROW = 0xD1
RETURNSTATUS = 0x79
RETURNVALUE = 0xAC
FEATUREEXTACK = 0xAE

DONE_FINAL = 0x00
DONE_MORE = 0x01
DONE_ERROR = 0x02
DONE_COUNT = 0x10
DONE_ATTN = 0x20

ENV_DATABASE = 1
ENV_LANGUAGE = 2
ENV_PACKET_SIZE = 4
ENV_COLLATION = 7
ENV_RESET_ACK = 18

# The command each DONE names, as SQL Server numbers them.
COMMANDS = {'select': 0xC1, 'insert': 0xC3, 'delete': 0xC4, 'update': 0xC5}
SERVER_NAME = 'QUILLORY-TDS'
PROGRAM_NAME = 'Microsoft SQL Server'
# Column flags: nullable, updatable (read/write), identity.
NULLABLE = 0x01
UPDATABLE = 0x08
IDENTITY = 0x10
DONE_BODY = struct.Struct('<HHQ')
# Before TDS 7.2 a DONE's row count has 4 bytes and a message's line number 2; only a refused
# login is ever sent to such a client.
OLD_DONE_BODY = struct.Struct('<HHI')


def b_varchar(text):
    data = types.utf16(text)
    return bytes([len(data) // 2]) + data


def us_varchar(text):
    data = types.utf16(text)
    return struct.pack('<H', len(data) // 2) + data


def _with_length(token, body):
    return bytes([token]) + struct.pack('<H', len(body)) + body


def envchange(kind, new, old):
    return _with_length(ENVCHANGE, bytes([kind]) + b_varchar(new) + b_varchar(old))


def collation_change():
    body = bytes([ENV_COLLATION, len(types.COLLATION)]) + types.COLLATION + b'\0'
    return _with_length(ENVCHANGE, body)


def reset_ack():
    """The acknowledgement of a reset: an ENVCHANGE whose new and old values are empty."""
    return _with_length(ENVCHANGE, bytes([ENV_RESET_ACK, 0, 0]))


def loginack(tds_version):
    # The version goes big-endian here, though LOGIN7 carries it little-endian.
    body = (b'\x01' + struct.pack('>I', tds_version) + b_varchar(PROGRAM_NAME)
            + bytes([16, 0, 1000 >> 8, 1000 & 0xFF]))
    return _with_length(LOGINACK, body)


def featureextack():
    return bytes([FEATUREEXTACK, 0xFF])


def message(number, state, severity, text, info=False, procedure='', line=1, old=False):
    body = (struct.pack('<iBB', number, state, severity) + us_varchar(text)
            + b_varchar(SERVER_NAME) + b_varchar(procedure)
            + struct.pack('<H' if old else '<i', line))
    return _with_length(INFO if info else ERROR, body)


def done(status, command='', count=0, token=DONE, old=False):
    body = OLD_DONE_BODY if old else DONE_BODY
    return bytes([token]) + body.pack(status, COMMANDS.get(command, 0), count)


def colmetadata(columns):
    """columns: (name, SqlType, nullable, flags) for each column."""
    parts = [bytes([COLMETADATA]), struct.pack('<H', len(columns))]
    for name, sql_type, nullable, flags in columns:
        parts.append(struct.pack('<IH', 0, flags | (NULLABLE if nullable else 0)))
        parts.append(types.type_info(sql_type, nullable))
        parts.append(b_varchar(name))
    return b''.join(parts)


def returnstatus(value):
    return bytes([RETURNSTATUS]) + struct.pack('<i', value)


def returnvalue(ordinal, name, sql_type, value):
    """An output parameter's value, as the procedure's caller gets it back."""
    return (bytes([RETURNVALUE]) + struct.pack('<H', ordinal) + b_varchar(name)
            + b'\x01' + struct.pack('<IH', 0, NULLABLE)
            + types.type_info(sql_type, True) + types.encoder(sql_type, True)(value))
