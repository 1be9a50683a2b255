"""RPC requests: the procedure, by name or number, and its parameters with their TDS types and
values decoded, and how each arrived (declared size, PLP chunks) for the log."""

import struct

from . import types

PROCEDURES = {10: 'sp_executesql', 11: 'sp_prepare', 12: 'sp_execute', 13: 'sp_prepexec',
              15: 'sp_unprepare'}
FIXED_SIZES = {0x30: 1, 0x32: 1, 0x34: 2, 0x38: 4, 0x3B: 4, 0x3E: 8, 0x7F: 8, 0x3A: 4,
               0x3D: 8, 0x3C: 8, 0x7A: 4}
BYTE_LENGTH = {0x26, 0x68, 0x6D, 0x6E, 0x6F, 0x24}
DECIMALS = {0x6A, 0x6C}
SHORT_TEXT = {0xA7, 0xAF, 0xE7, 0xEF}
SHORT_BINARY = {0xA5, 0xAD}
LONG_TEXT = {0x63, 0x23}
STATUS_BY_REFERENCE = 0x01
# The code pages of the collations a client may send with a non-Unicode text.
CODE_PAGES = {0x0804: 'gbk', 0x0409: 'cp1252'}


def procedure_number(name):
    """The number SQL Server gives a system procedure that came by name, or None."""
    lowered = name.lower().split('.')[-1]
    return next((n for n, known in PROCEDURES.items() if known == lowered), None)


class Parameter:
    __slots__ = ('name', 'type', 'size', 'plp', 'chunks', 'output', 'value')

    def to_log(self):
        return {'name': self.name, 'type': types.TDS_NAMES.get(self.type, f'0x{self.type:02X}'),
                'size': self.size, 'plp': self.plp, 'chunks': self.chunks,
                'output': self.output, 'value': self.value}


class Reader:
    def __init__(self, data, at=0):
        self.data = data
        self.at = at

    def take(self, count):
        if self.at + count > len(self.data):
            raise ValueError('the request ends inside a value')
        piece = self.data[self.at:self.at + count]
        self.at += count
        return piece

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))[0]

    def b_varchar(self):
        return self.take(2 * self.unpack('<B')).decode('utf-16-le', 'surrogatepass')

    def done(self):
        return self.at >= len(self.data)


def skip_headers(payload):
    """Where the request starts after ALL_HEADERS."""
    return struct.unpack_from('<I', payload)[0] if len(payload) >= 4 else 0


def decode_text(data, code, collation):
    if code in (0xE7, 0xEF, 0x63):
        return data.decode('utf-16-le', 'surrogatepass')
    lcid = int.from_bytes(collation[:2], 'little') if collation else 0
    return data.decode(CODE_PAGES.get(lcid, 'latin-1'), 'replace')


def read_plp(reader, parameter):
    parameter.chunks = 0
    if reader.take(8) == types.PLP_NULL:
        return None
    parts = []
    while True:
        size = reader.unpack('<I')
        if size == 0:
            return b''.join(parts)
        parts.append(reader.take(size))
        parameter.chunks += 1


def read_value(reader, parameter):
    code = parameter.type
    if code in FIXED_SIZES:
        parameter.size = FIXED_SIZES[code]
        return fixed_value(code, reader.take(FIXED_SIZES[code]))
    if code in BYTE_LENGTH:
        parameter.size = reader.unpack('<B')
        length = reader.unpack('<B')
        return None if length == 0 else sized_value(code, reader.take(length))
    if code in DECIMALS:
        parameter.size = reader.unpack('<B')
        _, scale = reader.take(2)
        length = reader.unpack('<B')
        if length == 0:
            return None
        raw = reader.take(length)
        magnitude = int.from_bytes(raw[1:], 'little') / 10 ** scale
        return magnitude if raw[0] else -magnitude
    if code in SHORT_TEXT or code in SHORT_BINARY:
        parameter.size = reader.unpack('<H')
        collation = reader.take(5) if code in SHORT_TEXT else None
        if parameter.size == 0xFFFF:
            parameter.plp = True
            data = read_plp(reader, parameter)
        else:
            length = reader.unpack('<H')
            data = None if length == 0xFFFF else reader.take(length)
        if data is None or collation is None:
            return data.hex() if data is not None else None
        return decode_text(data, code, collation)
    if code in LONG_TEXT:
        parameter.size = reader.unpack('<I')
        collation = reader.take(5)
        length = reader.unpack('<I')
        if length == 0xFFFFFFFF:
            return None
        return decode_text(reader.take(length), code, collation)
    raise ValueError(f'a parameter of TDS type 0x{code:02X}, which this server does not read')


def fixed_value(code, data):
    fmt = {0x30: '<B', 0x32: '<B', 0x34: '<h', 0x38: '<i', 0x3B: '<f', 0x3E: '<d',
           0x7F: '<q'}.get(code)
    if fmt is None:
        raise ValueError(f'a parameter of TDS type 0x{code:02X}, which this server does not read')
    return struct.unpack(fmt, data)[0]


def sized_value(code, data):
    if code == 0x26:
        return int.from_bytes(data, 'little', signed=True)
    if code == 0x68:
        return data[0]
    if code == 0x6D:
        return struct.unpack('<f' if len(data) == 4 else '<d', data)[0]
    raise ValueError(f'a parameter of TDS type 0x{code:02X}, which this server does not read')


def parse(payload):
    """(procedure: its name, or its number when it came by number; [Parameter])."""
    reader = Reader(payload, skip_headers(payload))
    length = reader.unpack('<H')
    if length == 0xFFFF:
        procedure = reader.unpack('<H')
    else:
        procedure = reader.take(2 * length).decode('utf-16-le', 'surrogatepass')
    reader.unpack('<H')
    parameters = []
    while not reader.done() and reader.data[reader.at] not in (0x80, 0xFF, 0xFE):
        parameter = Parameter()
        parameter.name = reader.b_varchar()
        parameter.output = bool(reader.unpack('<B') & STATUS_BY_REFERENCE)
        parameter.type = reader.unpack('<B')
        parameter.plp = False
        parameter.chunks = None
        parameter.value = read_value(reader, parameter)
        parameters.append(parameter)
    if not reader.done():
        raise ValueError('more than one call in one request, which this server does not take')
    return procedure, parameters
