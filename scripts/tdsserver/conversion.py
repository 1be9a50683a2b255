"""Values on their way into a table, converted as SQL Server converts them implicitly, with
its errors for a value that does not fit."""

import math

from . import errors
from .types import INTEGER_LIMITS


def converted(value, column, table, database):
    """The value as the column stores it, converted as SQL Server converts implicitly."""
    if value is None:
        return None
    kind = column.type.name
    if kind in INTEGER_LIMITS:
        number = to_number(value, column.type, int)
        low, high = INTEGER_LIMITS[kind]
        if not low <= number <= high:
            raise errors.SqlError(8115, 2, 16, f'Arithmetic overflow error converting '
                                  f'expression to data type {kind}.', terminated=True)
        return number
    if kind in ('float', 'real'):
        return to_number(value, column.type, float)
    if kind == 'bit':
        if isinstance(value, str) and value.strip().upper() in ('TRUE', 'FALSE'):
            return int(value.strip().upper() == 'TRUE')
        return int(to_number(value, column.type, float) != 0)
    return to_text(value, column, table, database)


def to_number(value, sql_type, kind):
    if isinstance(value, str):
        try:
            return kind(value.strip())
        except ValueError:
            raise errors.conversion(value, sql_type.name) from None
    if kind is int:
        return math.trunc(value)
    return float(value)


def to_text(value, column, table, database):
    if isinstance(value, float):
        text = repr(value).removesuffix('.0')
    else:
        text = str(value)
    if not column.type.is_unicode:
        text = text.encode('gbk', 'replace').decode('gbk')
    if not column.type.is_max and column.type.units(text) > column.type.length:
        cut = text.encode('utf-16-le', 'surrogatepass')[:2 * column.type.length]
        raise errors.truncated(database, table.name, column.name,
                               cut.decode('utf-16-le', 'replace'))
    if column.type.name in ('nchar', 'char'):
        text += ' ' * (column.type.length - column.type.units(text))
    return text


def checked_row(table, values, verb, database):
    for column, value in zip(table.columns, values):
        if value is None and not column.nullable:
            raise errors.null_into(column.name, database, table.name, verb)
