"""What SQLite is given on each connection so that the translated statements behave as SQL
Server's: the server's collation (case-insensitive, accent-sensitive, trailing blanks ignored)
and the functions behind LIKE, LEN and division."""

import functools
import re

from . import errors


def collation_key(text):
    return text.rstrip(' ').casefold()


def compare(a, b):
    a, b = collation_key(a), collation_key(b)
    return (a > b) - (a < b)


@functools.lru_cache(maxsize=256)
def like_pattern(pattern):
    """T-SQL's LIKE pattern as a regular expression: % any run, _ one character, [set],
    [^set] and [a-z] ranges."""
    parts = []
    at = 0
    while at < len(pattern):
        char = pattern[at]
        end = pattern.find(']', at + 1) if char == '[' else -1
        if char == '%':
            parts.append('.*')
        elif char == '_':
            parts.append('.')
        elif end > at:
            inside = pattern[at + 1:end]
            negated = inside.startswith('^')
            body = inside[1:] if negated else inside
            escaped = ''.join('\\' + c if c in '\\]^[' else c for c in body)
            parts.append(f"[{'^' if negated else ''}{escaped}]")
            at = end
        else:
            parts.append(re.escape(char))
        at += 1
    return re.compile(''.join(parts), re.DOTALL | re.IGNORECASE)


def like(value, pattern):
    if value is None or pattern is None:
        return None
    return 1 if like_pattern(str(pattern)).fullmatch(str(value)) else 0


def length(value):
    """LEN: UTF-16 units, trailing blanks left out."""
    if value is None:
        return None
    return len(str(value).rstrip(' ').encode('utf-16-le', 'surrogatepass')) // 2


class Raised:
    """Keeps the SQL Server error that a function raised, since SQLite passes on only that
    some function failed."""

    def __init__(self):
        self.error = None

    def divide(self, a, b):
        return self._arithmetic(a, b, modulo=False)

    def modulo(self, a, b):
        return self._arithmetic(a, b, modulo=True)

    def _arithmetic(self, a, b, modulo):
        if a is None or b is None:
            return None
        if b == 0:
            self.error = errors.divide_by_zero()
            raise ZeroDivisionError
        if isinstance(a, int) and isinstance(b, int):
            # SQL Server truncates toward zero, and the remainder takes the dividend's sign.
            quotient = abs(a) // abs(b) * (1 if (a < 0) == (b < 0) else -1)
            return a - quotient * b if modulo else quotient
        return a % b if modulo else a / b


def install(connection, raised):
    connection.create_collation('TSQL', compare)
    connection.create_function('tsql_like', 2, like, deterministic=True)
    connection.create_function('tsql_len', 1, length, deterministic=True)
    connection.create_function('tsql_divide', 2, raised.divide, deterministic=True)
    connection.create_function('tsql_modulo', 2, raised.modulo, deterministic=True)
