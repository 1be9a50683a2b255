"""The parsed forms of the T-SQL subset: expressions and statements. Each expression keeps the
token it starts at, for the errors that name it."""


class Node:
    __slots__ = ()

    def __init__(self, *values):
        for name, value in zip(self.__slots__, values):
            setattr(self, name, value)

    def __repr__(self):
        fields = ', '.join(f'{name}={getattr(self, name)!r}' for name in self.__slots__)
        return f'{type(self).__name__}({fields})'


# Expressions.
class Literal(Node):
    __slots__ = ('token', 'value', 'unicode')


class Variable(Node):
    __slots__ = ('token', 'name')


class Column(Node):
    __slots__ = ('token', 'qualifier', 'name')


class Star(Node):
    __slots__ = ('token', 'qualifier')


class Unary(Node):
    __slots__ = ('token', 'op', 'operand')


class Binary(Node):
    __slots__ = ('token', 'op', 'left', 'right')


class IsNull(Node):
    __slots__ = ('token', 'operand', 'negated')


class Like(Node):
    __slots__ = ('token', 'operand', 'pattern', 'negated')


class InList(Node):
    __slots__ = ('token', 'operand', 'items', 'negated')


class Between(Node):
    __slots__ = ('token', 'operand', 'low', 'high', 'negated')


class Function(Node):
    __slots__ = ('token', 'name', 'args', 'distinct')


class Case(Node):
    __slots__ = ('token', 'whens', 'otherwise')


COMPARISONS = ('=', '<>', '!=', '<', '>', '<=', '>=')
LOGICAL = ('AND', 'OR')
PREDICATES = (IsNull, Like, InList, Between)


def is_condition(node):
    """Whether the node is a condition (true, false or unknown), not a value."""
    if isinstance(node, Binary):
        return node.op in COMPARISONS or node.op in LOGICAL
    if isinstance(node, Unary):
        return node.op == 'NOT'
    return isinstance(node, PREDICATES)


# Statements.
class TableRef(Node):
    __slots__ = ('token', 'name', 'alias')


class Join(Node):
    __slots__ = ('kind', 'table', 'condition')


class Select(Node):
    __slots__ = ('token', 'distinct', 'top', 'items', 'table', 'joins', 'where', 'order')


class Insert(Node):
    __slots__ = ('token', 'table', 'columns', 'rows', 'query')


class Update(Node):
    __slots__ = ('token', 'table', 'assignments', 'where')


class Delete(Node):
    __slots__ = ('token', 'table', 'where')


class ColumnDef(Node):
    __slots__ = ('token', 'name', 'type', 'nullable', 'identity', 'constraints')


class Constraint(Node):
    """kind: PRIMARY KEY, UNIQUE, FOREIGN KEY, CHECK or DEFAULT; columns empty for a column's
    own constraint until the table fills them in."""
    __slots__ = ('token', 'name', 'kind', 'columns', 'ref_table', 'ref_columns', 'check',
                 'default')


class CreateTable(Node):
    __slots__ = ('token', 'name', 'columns', 'constraints')


class DropTable(Node):
    __slots__ = ('token', 'names')


class AddConstraint(Node):
    __slots__ = ('token', 'table', 'constraint')


class DropConstraint(Node):
    __slots__ = ('token', 'table', 'name')


class RenameTable(Node):
    """EXEC sp_rename 'old', 'new': the one use of a procedure the subset knows."""
    __slots__ = ('token', 'old', 'new')


class CreateDatabase(Node):
    __slots__ = ('token', 'name')


class DropDatabase(Node):
    __slots__ = ('token', 'name')


class Use(Node):
    __slots__ = ('token', 'name')


class SetOption(Node):
    __slots__ = ('token', 'option', 'value')


class Declaration(Node):
    """One parameter of sp_executesql's or sp_prepare's declaration."""
    __slots__ = ('name', 'type', 'output')
