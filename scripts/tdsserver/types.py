"""T-SQL types: how a column is declared, how SQL Server describes it in a result (TYPE_INFO) and
how it encodes a value of it."""

import struct

MAX = -1
# The server's collation: LCID 0x0804 (Chinese, PRC) with case, kana and width ignored and
# accents kept, sort id 0: what SQL Server sends for Chinese_PRC_CI_AS.
COLLATION = bytes([0x04, 0x08, 0xD0, 0x00, 0x00])
# The code page of that collation, for the non-Unicode types.
CODE_PAGE = 'gbk'
PLP_CHUNK = 8000
PLP_NULL = b'\xff' * 8
# The TDS type bytes that this server sends or reads, named as MS-TDS names them.
TDS_NAMES = {0x30: 'INT1', 0x32: 'BIT', 0x34: 'INT2', 0x38: 'INT4', 0x3B: 'FLT4', 0x3E: 'FLT8',
             0x7F: 'INT8', 0x26: 'INTN', 0x68: 'BITN', 0x6D: 'FLTN', 0x6A: 'DECIMALN',
             0x6C: 'NUMERICN', 0x6F: 'DATETIMN', 0x24: 'GUID', 0xA5: 'BIGVARBINARY',
             0xA7: 'BIGVARCHAR', 0xAD: 'BIGBINARY', 0xAF: 'BIGCHAR', 0xE7: 'NVARCHAR',
             0xEF: 'NCHAR', 0x63: 'NTEXT', 0x23: 'TEXT', 0x22: 'IMAGE'}

# What each integer type holds; SQL Server refuses any other value with 8115.
INTEGER_LIMITS = {'tinyint': (0, 255), 'smallint': (-2 ** 15, 2 ** 15 - 1),
                  'int': (-2 ** 31, 2 ** 31 - 1), 'bigint': (-2 ** 63, 2 ** 63 - 1)}
INTEGERS = {'tinyint': (1, 0x30, '<B'), 'smallint': (2, 0x34, '<h'), 'int': (4, 0x38, '<i'),
            'bigint': (8, 0x7F, '<q')}
FLOATS = {'real': (4, 0x3B, '<f'), 'float': (8, 0x3E, '<d')}
# SQL Server's data type precedence, highest first, for the types of this subset.
PRECEDENCE = ['float', 'real', 'numeric', 'bigint', 'int', 'smallint', 'tinyint', 'bit', 'ntext',
              'nvarchar', 'nchar', 'varchar', 'char']
TEXTS = {'nvarchar', 'nchar', 'varchar', 'char', 'ntext'}
# NUMERICN of scale 0 at its full precision, 38, as SQL Server types the identity functions:
# a length of 17 bytes, a sign byte (1 for positive) and the magnitude in 16 bytes.
NUMERIC_SIZE = 17
NUMERIC_PRECISION = 38


class SqlType:
    __slots__ = ('name', 'length')

    def __init__(self, name, length=None):
        self.name = name
        self.length = length

    def __eq__(self, other):
        return (self.name, self.length) == (other.name, other.length)

    def __repr__(self):
        return self.declaration()

    @property
    def is_text(self):
        return self.name in TEXTS

    @property
    def is_unicode(self):
        return self.name in ('nvarchar', 'nchar', 'ntext')

    @property
    def is_max(self):
        return self.length == MAX

    def declaration(self):
        """The type as T-SQL writes it, which is also the SQLite declared type."""
        if self.length is None:
            return self.name.upper()
        return f"{self.name.upper()}({'MAX' if self.is_max else self.length})"

    def units(self, value):
        """How much of the declared length a text takes: UTF-16 units, or bytes of the code
        page for the non-Unicode types."""
        if self.is_unicode:
            return len(value.encode('utf-16-le', 'surrogatepass')) // 2
        return len(value.encode(CODE_PAGE, 'replace'))


def higher(a, b):
    """The type of an expression that mixes a and b, by SQL Server's precedence."""
    return a if PRECEDENCE.index(a.name) <= PRECEDENCE.index(b.name) else b


def utf16(text):
    return text.encode('utf-16-le', 'surrogatepass')


def type_info(sql_type, nullable):
    """TYPE_INFO as COLMETADATA and RETURNVALUE carry it."""
    name = sql_type.name
    if name in INTEGERS:
        size, fixed, _ = INTEGERS[name]
        return bytes([0x26, size]) if nullable else bytes([fixed])
    if name in FLOATS:
        size, fixed, _ = FLOATS[name]
        return bytes([0x6D, size]) if nullable else bytes([fixed])
    if name == 'bit':
        return bytes([0x68, 1]) if nullable else bytes([0x32])
    if name == 'numeric':
        return bytes([0x6C, NUMERIC_SIZE, NUMERIC_PRECISION, 0])
    code = {'nvarchar': 0xE7, 'nchar': 0xEF, 'varchar': 0xA7, 'char': 0xAF}[name]
    if sql_type.is_max:
        size = 0xFFFF
    else:
        size = sql_type.length * (2 if sql_type.is_unicode else 1)
    return bytes([code]) + struct.pack('<H', size) + COLLATION


def _plp(data):
    chunks = [struct.pack('<Q', len(data))]
    for start in range(0, len(data), PLP_CHUNK):
        piece = data[start:start + PLP_CHUNK]
        chunks.append(struct.pack('<I', len(piece)))
        chunks.append(piece)
    chunks.append(b'\0\0\0\0')
    return b''.join(chunks)


def _numeric(value):
    if value is None:
        return b'\0'
    number = int(value)
    return (bytes([NUMERIC_SIZE, 1 if number >= 0 else 0])
            + abs(number).to_bytes(NUMERIC_SIZE - 1, 'little'))


def encoder(sql_type, nullable, text_size=None):
    """A function from a value (None for NULL) to its bytes in a ROW token. text_size, in
    bytes, cuts the long text types as SQL Server's TEXTSIZE does."""
    name = sql_type.name
    if name == 'numeric':
        return _numeric
    if name in INTEGERS or name in FLOATS or name == 'bit':
        if name == 'bit':
            size, fmt, convert = 1, '<B', lambda v: 1 if v else 0
        elif name in INTEGERS:
            size, _, fmt = INTEGERS[name]
            convert = int
        else:
            size, _, fmt = FLOATS[name]
            convert = float
        packer = struct.Struct(fmt).pack
        if not nullable:
            return lambda value: packer(convert(value))
        prefix = bytes([size])
        return lambda value: b'\0' if value is None else prefix + packer(convert(value))
    to_bytes = utf16 if sql_type.is_unicode else (
        lambda text: text.encode(CODE_PAGE, 'replace'))
    if sql_type.is_max:
        limit = text_size
        if limit is not None and sql_type.is_unicode:
            limit -= limit % 2

        def long_value(value):
            if value is None:
                return PLP_NULL
            data = to_bytes(str(value))
            return _plp(data if limit is None else data[:limit])
        return long_value
    pad = sql_type.length if name in ('nchar', 'char') else None
    length = struct.Struct('<H').pack

    def short_value(value):
        if value is None:
            return b'\xff\xff'
        text = str(value)
        if pad is not None:
            text += ' ' * (pad - sql_type.units(text))
        data = to_bytes(text)
        return length(len(data)) + data
    return short_value
