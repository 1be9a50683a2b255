"""Expressions of the T-SQL subset as SQLite expressions, typed as SQL Server types them: names
resolved against the tables in scope, text compared and sorted under the server's collation,
division by SQL Server's rules, LIKE by T-SQL's patterns."""

from . import errors, syntax
from .catalog import quote
from .types import MAX, SqlType, higher

COLLATE = ' COLLATE TSQL'
INT_RANGE = range(-2 ** 31, 2 ** 31)
SQLITE_OPERATORS = {'=': '=', '<>': '<>', '!=': '<>', '<': '<', '>': '>', '<=': '<=',
                    '>=': '>=', 'AND': 'AND', 'OR': 'OR', '*': '*', '-': '-'}


class Typed:
    """One translated expression: its SQLite text, its T-SQL type (None for a condition) and
    whether it may be NULL; a column keeps what it came from, for its result metadata."""
    __slots__ = ('sql', 'type', 'nullable', 'column')

    def __init__(self, sql, sql_type, nullable, column=None):
        self.sql = sql
        self.type = sql_type
        self.nullable = nullable
        self.column = column


class Source:
    """A table in a statement's FROM, under its alias; outer when a LEFT JOIN may leave it
    without a row."""

    def __init__(self, table, alias, outer=False):
        self.table = table
        self.alias = alias or table.name
        self.outer = outer


def text_type(text, unicode):
    length = SqlType('nvarchar' if unicode else 'varchar').units(text) if text else 1
    if unicode:
        return SqlType('nvarchar', length if length <= 4000 else MAX)
    return SqlType('varchar', length if length <= 8000 else MAX)


def literal_sql(value):
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return repr(value)


class Translator:
    def __init__(self, sources, variables):
        self.sources = sources
        # The declared parameters as {lower-case name: SqlType}; names are bound as :v0...
        self.variables = variables
        self.bound = {}
        self.aggregate_depth = 0
        self.aggregates = 0
        # The columns named outside an aggregate, which SQL Server refuses beside one.
        self.bare_columns = []

    # Names.
    def resolve(self, node):
        if node.qualifier is not None:
            matches = [s for s in self.sources if s.alias.lower() == node.qualifier.lower()]
            if not matches:
                raise errors.SqlError(4104, 1, 16, f'The multi-part identifier '
                                      f'"{node.qualifier}.{node.name}" could not be bound.',
                                      aborts_batch=True)
            found = [(s, s.table.column(node.name)) for s in matches]
        else:
            found = [(s, s.table.column(node.name)) for s in self.sources]
        found = [(source, column) for source, column in found if column]
        if not found:
            raise errors.invalid_column(node.name)
        if len(found) > 1:
            raise errors.ambiguous_column(node.name)
        return found[0]

    def column(self, node):
        source, column = self.resolve(node)
        if not self.aggregate_depth:
            self.bare_columns.append(f'{source.alias}.{column.name}')
        return Typed(f'{quote(source.alias)}.{quote(column.name)}', column.type,
                     column.nullable or source.outer, column)

    def variable(self, node):
        lowered = node.name.lower()
        if lowered not in self.variables:
            raise errors.undeclared(node.name)
        key = self.bound.setdefault(lowered, f'v{len(self.bound)}')
        return Typed(':' + key, self.variables[lowered], True)

    # Values.
    def value(self, node):
        if syntax.is_condition(node):
            raise errors.syntax(node.token.text)
        if isinstance(node, syntax.Literal):
            return self.literal(node)
        if isinstance(node, syntax.Variable):
            return self.variable(node)
        if isinstance(node, syntax.Column):
            return self.column(node)
        if isinstance(node, syntax.Unary):
            operand = self.number(node.operand)
            return Typed(f'(-{operand.sql})', operand.type, operand.nullable)
        if isinstance(node, syntax.Binary):
            return self.arithmetic(node)
        if isinstance(node, syntax.Function):
            return self.function(node)
        if isinstance(node, syntax.Case):
            return self.case(node)
        raise errors.syntax(node.token.text)

    def literal(self, node):
        value = node.value
        if value is None:
            return Typed('NULL', SqlType('int'), True)
        if isinstance(value, str):
            return Typed(literal_sql(value), text_type(value, node.unicode), False)
        if isinstance(value, float):
            return Typed(repr(value), SqlType('float'), False)
        return Typed(str(value), SqlType('int' if value in INT_RANGE else 'bigint'), False)

    def number(self, node):
        typed = self.value(node)
        if typed.type.is_text:
            raise errors.SqlError(8117, 1, 16, f'Operand data type {typed.type.name} is invalid '
                                  f'for this operator.', terminated=True)
        return typed

    def arithmetic(self, node):
        left, right = self.value(node.left), self.value(node.right)
        nullable = left.nullable or right.nullable
        if node.op == '+' and left.type.is_text and right.type.is_text:
            return Typed(f'({left.sql} || {right.sql})', self.joined(left.type, right.type),
                         nullable)
        if left.type.is_text or right.type.is_text:
            raise errors.SqlError(8117, 1, 16, f"Operand data type "
                                  f"{(left if left.type.is_text else right).type.name} is "
                                  f"invalid for {self.operator_name(node.op)} operator.",
                                  terminated=True)
        result = higher(left.type, right.type)
        if result.name == 'bit':
            result = SqlType('int')
        if node.op in ('/', '%'):
            function = 'tsql_divide' if node.op == '/' else 'tsql_modulo'
            return Typed(f'{function}({left.sql}, {right.sql})', result, nullable)
        op = '+' if node.op == '+' else SQLITE_OPERATORS[node.op]
        return Typed(f'({left.sql} {op} {right.sql})', result, nullable)

    @staticmethod
    def operator_name(op):
        return {'+': 'add', '-': 'subtract', '*': 'multiply', '/': 'divide',
                '%': 'modulo'}[op]

    @staticmethod
    def joined(a, b):
        unicode = a.is_unicode or b.is_unicode
        limit = 4000 if unicode else 8000
        if a.is_max or b.is_max or a.length + b.length > limit:
            return SqlType('nvarchar' if unicode else 'varchar', MAX)
        return SqlType('nvarchar' if unicode else 'varchar', a.length + b.length)

    def function(self, node):
        if node.name == 'LEN':
            argument = self.value(node.args[0])
            result = SqlType('bigint' if argument.type.is_max else 'int')
            return Typed(f'tsql_len({argument.sql})', result, argument.nullable)
        if self.aggregate_depth:
            raise errors.SqlError(130, 1, 16, 'Cannot perform an aggregate function on an '
                                  'expression containing an aggregate or a subquery.',
                                  aborts_batch=True)
        self.aggregates += 1
        self.aggregate_depth += 1
        try:
            return self.aggregate(node)
        finally:
            self.aggregate_depth -= 1

    def aggregate(self, node):
        distinct = 'DISTINCT ' if node.distinct else ''
        if isinstance(node.args[0], syntax.Star):
            return Typed('COUNT(*)', SqlType('int'), False)
        argument = self.value(node.args[0])
        collated = argument.sql + (COLLATE if argument.type.is_text else '')
        if node.name == 'COUNT':
            return Typed(f'COUNT({distinct}{collated})', SqlType('int'), False)
        if node.name == 'SUM':
            if argument.type.is_text or argument.type.name == 'bit':
                raise errors.SqlError(8117, 1, 16, f'Operand data type {argument.type.name} is '
                                      f'invalid for sum operator.', terminated=True)
            kind = argument.type.name
            result = SqlType(kind if kind in ('bigint', 'float') else
                             'float' if kind == 'real' else 'int')
            return Typed(f'SUM({distinct}{argument.sql})', result, True)
        return Typed(f'{node.name}({distinct}{collated})', argument.type, True)

    def case(self, node):
        whens, results = [], []
        for condition, result in node.whens:
            typed = self.value(result)
            whens.append(f'WHEN {self.condition(condition)} THEN {typed.sql}')
            results.append(typed)
        otherwise = self.value(node.otherwise) if node.otherwise else None
        if otherwise:
            results.append(otherwise)
        typed_results = [r for r in results if r.sql != 'NULL'] or results
        result_type = typed_results[0].type
        for other in typed_results[1:]:
            result_type = self.common(result_type, other.type)
        nullable = otherwise is None or any(r.nullable for r in results)
        tail = f' ELSE {otherwise.sql}' if otherwise else ''
        return Typed(f"(CASE {' '.join(whens)}{tail} END)", result_type, nullable)

    def common(self, a, b):
        if a.is_text and b.is_text:
            kind = higher(a, b).name
            if a.is_max or b.is_max:
                return SqlType(kind, MAX)
            return SqlType(kind, max(a.length, b.length))
        return higher(a, b)

    # Conditions.
    def condition(self, node):
        if not syntax.is_condition(node):
            raise errors.SqlError(4145, 1, 15, f'An expression of non-boolean type specified in '
                                  f"a context where a condition is expected, near "
                                  f"'{node.token.text}'.", aborts_batch=True)
        if isinstance(node, syntax.Unary):
            return f'(NOT {self.condition(node.operand)})'
        if isinstance(node, syntax.Binary) and node.op in syntax.LOGICAL:
            return f'({self.condition(node.left)} {node.op} {self.condition(node.right)})'
        if isinstance(node, syntax.Binary):
            left, right = self.value(node.left), self.value(node.right)
            return f'({left.sql} {SQLITE_OPERATORS[node.op]} {right.sql}{self.collation(left, right)})'
        if isinstance(node, syntax.IsNull):
            return f"({self.value(node.operand).sql} IS {'NOT ' if node.negated else ''}NULL)"
        if isinstance(node, syntax.Like):
            operand, pattern = self.value(node.operand), self.value(node.pattern)
            test = f'tsql_like({operand.sql}, {pattern.sql})'
            return f'(NOT {test})' if node.negated else test
        negation = 'NOT ' if node.negated else ''
        operand = self.value(node.operand)
        if isinstance(node, syntax.InList):
            items = [self.value(item) for item in node.items]
            collate = COLLATE if operand.type.is_text or any(i.type.is_text for i in items) else ''
            listed = ', '.join(item.sql for item in items)
            return f'({operand.sql}{collate} {negation}IN ({listed}))'
        low, high = self.value(node.low), self.value(node.high)
        collate = self.collation(operand, low, high)
        return f'({operand.sql}{collate} {negation}BETWEEN {low.sql} AND {high.sql})'

    @staticmethod
    def collation(*typed):
        return COLLATE if any(t.type.is_text for t in typed) else ''

    def ordering(self, typed):
        return typed.sql + (COLLATE if typed.type.is_text else '')
