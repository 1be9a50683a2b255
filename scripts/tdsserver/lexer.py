"""The T-SQL tokenizer: names, [bracketed] and "quoted" names, @variables, numbers, '...' and
N'...' strings, operators; -- and /* */ comments (which nest in T-SQL) are skipped."""

from . import errors

NAME = 'name'
QUOTED = 'quoted'
VARIABLE = 'variable'
INTEGER = 'integer'
FLOAT = 'float'
STRING = 'string'
OPERATOR = 'operator'
END = 'end'

OPERATORS = ('<>', '!=', '<=', '>=', '=', '<', '>', '+', '-', '*', '/', '%', '(', ')', ',', '.',
             ';')
NAME_START = '_#'
NAME_MORE = '_#@$'


class Token:
    __slots__ = ('kind', 'value', 'text', 'unicode')

    def __init__(self, kind, value, text, unicode=False):
        self.kind = kind
        self.value = value
        self.text = text
        self.unicode = unicode

    def is_word(self, *words):
        """Whether this is one of the keywords given (upper case); a [quoted] name never is."""
        return self.kind == NAME and self.value.upper() in words

    def is_op(self, *operators):
        return self.kind == OPERATOR and self.value in operators

    def __repr__(self):
        return f'{self.kind}:{self.text}'


def _skip_comment(sql, at):
    """Where the code goes on after a comment that starts at at, or at when none does."""
    if sql.startswith('--', at):
        end = sql.find('\n', at)
        return len(sql) if end < 0 else end + 1
    if sql.startswith('/*', at):
        depth, at = 1, at + 2
        while depth and at < len(sql):
            if sql.startswith('/*', at):
                depth, at = depth + 1, at + 2
            elif sql.startswith('*/', at):
                depth, at = depth - 1, at + 2
            else:
                at += 1
        return at
    return at


def _closed(sql, at, close):
    """A text between quote marks where a doubled close mark stands for one; (text, end)."""
    parts = []
    at += 1
    while True:
        end = sql.find(close, at)
        if end < 0:
            raise errors.SqlError(105, 1, 15, f"Unclosed quotation mark after the character "
                                  f"string '{sql[at:]}'.", aborts_batch=True)
        parts.append(sql[at:end])
        if sql.startswith(close * 2, end):
            parts.append(close)
            at = end + 2
        else:
            return ''.join(parts), end + 1


def _number(sql, at):
    end = at
    while end < len(sql) and sql[end].isdigit():
        end += 1
    kind = INTEGER
    if end < len(sql) and sql[end] == '.':
        kind, end = FLOAT, end + 1
        while end < len(sql) and sql[end].isdigit():
            end += 1
    if end < len(sql) and sql[end] in 'eE':
        exponent = end + 1
        if exponent < len(sql) and sql[exponent] in '+-':
            exponent += 1
        if exponent < len(sql) and sql[exponent].isdigit():
            kind, end = FLOAT, exponent
            while end < len(sql) and sql[end].isdigit():
                end += 1
    text = sql[at:end]
    return Token(kind, int(text) if kind == INTEGER else float(text), text), end


def _word_end(sql, at):
    while at < len(sql) and (sql[at].isalnum() or sql[at] in NAME_MORE):
        at += 1
    return at


def tokens(sql):
    """The batch's tokens, ending with an END token."""
    found = []
    at = 0
    while True:
        while at < len(sql) and sql[at].isspace():
            at += 1
        after = _skip_comment(sql, at)
        if after != at:
            at = after
            continue
        if at >= len(sql):
            found.append(Token(END, None, found[-1].text if found else ''))
            return found
        char = sql[at]
        if char in 'nN' and sql.startswith("'", at + 1):
            value, end = _closed(sql, at + 1, "'")
            found.append(Token(STRING, value, sql[at:end], unicode=True))
        elif char == "'":
            value, end = _closed(sql, at, "'")
            found.append(Token(STRING, value, sql[at:end]))
        elif char == '[':
            value, end = _closed(sql, at, ']')
            found.append(Token(QUOTED, value, sql[at:end]))
        elif char == '"':
            value, end = _closed(sql, at, '"')
            found.append(Token(QUOTED, value, sql[at:end]))
        elif char == '@':
            end = _word_end(sql, at + 1)
            found.append(Token(VARIABLE, sql[at:end], sql[at:end]))
        elif char.isdigit() or (char == '.' and sql[at + 1:at + 2].isdigit()):
            token, end = _number(sql, at)
            found.append(token)
        elif char.isalpha() or char in NAME_START:
            end = _word_end(sql, at)
            found.append(Token(NAME, sql[at:end], sql[at:end]))
        else:
            operator = next((op for op in OPERATORS if sql.startswith(op, at)), None)
            if operator is None:
                raise errors.syntax(char)
            end = at + len(operator)
            found.append(Token(OPERATOR, operator, operator))
        at = end
