"""The T-SQL parser: tokens to the statements of syntax.py. Anything outside the subset is error
102 at the token where the subset ends."""

from . import errors, lexer, syntax
from .types import MAX, SqlType

# Words that are never a bare name in T-SQL (the subset's reserved words and a few more that
# would otherwise be read as an alias).
RESERVED = {
    'ADD', 'ALL', 'ALTER', 'AND', 'ANY', 'AS', 'ASC', 'BEGIN', 'BETWEEN', 'BY', 'CASE', 'CHECK',
    'COLUMN', 'COMMIT', 'CONSTRAINT', 'CREATE', 'CROSS', 'DATABASE', 'DECLARE', 'DEFAULT',
    'DELETE', 'DESC', 'DISTINCT', 'DROP', 'ELSE', 'END', 'EXCEPT', 'EXEC', 'EXECUTE', 'EXISTS',
    'FOREIGN', 'FROM', 'FULL', 'GO', 'GROUP', 'HAVING', 'IDENTITY', 'IF', 'IN', 'INNER',
    'INSERT', 'INTERSECT', 'INTO', 'IS', 'JOIN', 'KEY', 'LEFT', 'LIKE', 'NOT', 'NULL', 'OFFSET',
    'ON', 'OR', 'ORDER', 'OUTER', 'PRIMARY', 'REFERENCES', 'RETURN', 'RIGHT', 'ROLLBACK',
    'SELECT', 'SET', 'TABLE', 'THEN', 'TOP', 'TRAN', 'TRANSACTION', 'UNION', 'UNIQUE', 'UPDATE',
    'USE', 'VALUES', 'WHEN', 'WHERE', 'WHILE', 'WITH'}
FUNCTIONS = {'COUNT', 'MIN', 'MAX', 'SUM', 'LEN', 'SCOPE_IDENTITY'}
AGGREGATES = {'COUNT', 'MIN', 'MAX', 'SUM'}
FIXED_TYPES = {'INT': 'int', 'INTEGER': 'int', 'BIGINT': 'bigint', 'SMALLINT': 'smallint',
               'TINYINT': 'tinyint', 'BIT': 'bit', 'REAL': 'real', 'NTEXT': 'ntext'}
SIZED_TYPES = {'NVARCHAR': 'nvarchar', 'NCHAR': 'nchar', 'VARCHAR': 'varchar', 'CHAR': 'char'}
STATEMENTS = ('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'CREATE', 'DROP', 'ALTER', 'USE', 'SET',
              'EXEC', 'EXECUTE')


class Parser:
    def __init__(self, sql):
        self.tokens = lexer.tokens(sql)
        self.at = 0

    # Reading tokens.
    def peek(self, ahead=0):
        return self.tokens[min(self.at + ahead, len(self.tokens) - 1)]

    def take(self):
        token = self.peek()
        self.at = min(self.at + 1, len(self.tokens) - 1)
        return token

    def fail(self):
        raise errors.syntax(self.peek().text)

    def word(self, *words):
        if not self.peek().is_word(*words):
            self.fail()
        return self.take()

    def accept_word(self, *words):
        return self.take() if self.peek().is_word(*words) else None

    def op(self, operator):
        if not self.peek().is_op(operator):
            self.fail()
        return self.take()

    def accept_op(self, operator):
        return self.take() if self.peek().is_op(operator) else None

    def name(self):
        token = self.peek()
        if token.kind == lexer.QUOTED or (token.kind == lexer.NAME
                                          and token.value.upper() not in RESERVED):
            return self.take().value
        self.fail()

    def is_name(self, ahead=0):
        token = self.peek(ahead)
        return token.kind == lexer.QUOTED or (token.kind == lexer.NAME
                                              and token.value.upper() not in RESERVED)

    def names_in_parens(self):
        self.op('(')
        names = [self.name()]
        while self.accept_op(','):
            names.append(self.name())
        self.op(')')
        return names

    def text_from(self, start):
        """The source of the tokens from start to here, for a condition that is kept."""
        return ' '.join(token.text for token in self.tokens[start:self.at])

    # Batches.
    def batch(self):
        statements = []
        while True:
            while self.accept_op(';'):
                pass
            if self.peek().kind == lexer.END:
                return statements
            statements.append(self.statement())

    def statement(self):
        token = self.peek()
        if not token.is_word(*STATEMENTS):
            self.fail()
        return getattr(self, token.value.lower() + '_statement')()

    # Names of tables: [dbo.]name, or a three-part name whose other parts the catalog checks.
    def table_name(self):
        parts = [self.name()]
        while self.accept_op('.'):
            parts.append(self.name())
        if len(parts) > 3:
            self.fail()
        return parts

    def table_ref(self):
        token = self.peek()
        name = self.table_name()
        alias = None
        if self.accept_word('AS'):
            alias = self.name()
        elif self.is_name():
            alias = self.name()
        return syntax.TableRef(token, name, alias)

    # SELECT.
    def select_statement(self):
        token = self.word('SELECT')
        distinct = bool(self.accept_word('DISTINCT'))
        top = None
        if self.accept_word('TOP'):
            top = self.primary() if self.peek().is_op('(') else self.literal_integer()
        items = [self.select_item()]
        while self.accept_op(','):
            items.append(self.select_item())
        table, joins, where, order = None, [], None, []
        if self.accept_word('FROM'):
            table = self.table_ref()
            joins = self.joins()
        if self.accept_word('WHERE'):
            where = self.expression()
        if self.accept_word('ORDER'):
            self.word('BY')
            order = [self.order_item()]
            while self.accept_op(','):
                order.append(self.order_item())
        return syntax.Select(token, distinct, top, items, table, joins, where, order)

    def literal_integer(self):
        if self.peek().kind != lexer.INTEGER:
            self.fail()
        token = self.take()
        return syntax.Literal(token, token.value, False)

    def select_item(self):
        token = self.peek()
        if token.is_op('*'):
            self.take()
            return syntax.Star(token, None), None
        if self.is_name() and self.peek(1).is_op('.') and self.peek(2).is_op('*'):
            qualifier = self.name()
            self.take()
            self.take()
            return syntax.Star(token, qualifier), None
        expression = self.additive()
        alias = None
        if self.accept_word('AS'):
            alias = self.alias()
        elif self.is_name() or self.peek().kind == lexer.STRING:
            alias = self.alias()
        return expression, alias

    def alias(self):
        if self.peek().kind == lexer.STRING:
            return self.take().value
        return self.name()

    def joins(self):
        joins = []
        while True:
            if self.accept_word('INNER'):
                kind = 'INNER'
                self.word('JOIN')
            elif self.accept_word('LEFT'):
                kind = 'LEFT'
                self.accept_word('OUTER')
                self.word('JOIN')
            elif self.accept_word('JOIN'):
                kind = 'INNER'
            elif self.accept_word('CROSS'):
                self.word('JOIN')
                joins.append(syntax.Join('CROSS', self.table_ref(), None))
                continue
            elif self.accept_op(','):
                # The old form of a cross join: every row of one with every row of the other.
                joins.append(syntax.Join('CROSS', self.table_ref(), None))
                continue
            else:
                return joins
            table = self.table_ref()
            self.word('ON')
            joins.append(syntax.Join(kind, table, self.expression()))

    def order_item(self):
        expression = self.additive()
        descending = False
        if self.accept_word('DESC'):
            descending = True
        else:
            self.accept_word('ASC')
        return expression, descending

    # INSERT, UPDATE, DELETE.
    def insert_statement(self):
        token = self.word('INSERT')
        self.accept_word('INTO')
        table = self.table_ref_without_alias()
        columns = None
        if self.peek().is_op('(') and not self.peek(1).is_word('SELECT'):
            columns = self.names_in_parens()
        if self.peek().is_word('SELECT'):
            return syntax.Insert(token, table, columns, None, self.select_statement())
        self.word('VALUES')
        rows = [self.value_row()]
        while self.accept_op(','):
            rows.append(self.value_row())
        return syntax.Insert(token, table, columns, rows, None)

    def table_ref_without_alias(self):
        token = self.peek()
        return syntax.TableRef(token, self.table_name(), None)

    def value_row(self):
        self.op('(')
        values = [self.additive()]
        while self.accept_op(','):
            values.append(self.additive())
        self.op(')')
        return values

    def update_statement(self):
        token = self.word('UPDATE')
        table = self.table_ref_without_alias()
        self.word('SET')
        assignments = [self.assignment()]
        while self.accept_op(','):
            assignments.append(self.assignment())
        where = self.expression() if self.accept_word('WHERE') else None
        return syntax.Update(token, table, assignments, where)

    def assignment(self):
        token = self.peek()
        column = self.name()
        self.op('=')
        return syntax.Column(token, None, column), self.additive()

    def delete_statement(self):
        token = self.word('DELETE')
        self.accept_word('FROM')
        table = self.table_ref_without_alias()
        where = self.expression() if self.accept_word('WHERE') else None
        return syntax.Delete(token, table, where)

    # CREATE, DROP, ALTER.
    def create_statement(self):
        token = self.word('CREATE')
        if self.accept_word('DATABASE'):
            return syntax.CreateDatabase(token, self.name())
        self.word('TABLE')
        name = self.table_name()
        self.op('(')
        columns, constraints = [], []
        while True:
            if self.peek().is_word('CONSTRAINT', 'PRIMARY', 'UNIQUE', 'FOREIGN', 'CHECK'):
                constraints.append(self.table_constraint())
            else:
                columns.append(self.column_def())
            if not self.accept_op(','):
                break
        self.op(')')
        return syntax.CreateTable(token, name, columns, constraints)

    def data_type(self):
        token = self.peek()
        if token.kind not in (lexer.NAME, lexer.QUOTED):
            self.fail()
        word = token.value.upper()
        if word in FIXED_TYPES:
            self.take()
            return SqlType(FIXED_TYPES[word])
        if word == 'FLOAT':
            self.take()
            if self.accept_op('('):
                bits = self.literal_integer().value
                self.op(')')
                return SqlType('real' if bits <= 24 else 'float')
            return SqlType('float')
        if word in SIZED_TYPES:
            self.take()
            length = 1
            if self.accept_op('('):
                if self.accept_word('MAX'):
                    length = MAX
                else:
                    length = self.literal_integer().value
                self.op(')')
            return self.checked_length(SqlType(SIZED_TYPES[word], length), token)
        self.fail()

    def checked_length(self, sql_type, token):
        limit = 4000 if sql_type.is_unicode else 8000
        if sql_type.length != MAX and not 1 <= sql_type.length <= limit:
            raise errors.SqlError(2717 if sql_type.length > limit else 1001, 1, 16,
                                  f"The size ({sql_type.length}) given to the type "
                                  f"'{sql_type.name}' exceeds the maximum allowed for any data "
                                  f"type ({limit}).", aborts_batch=True)
        return sql_type

    def column_def(self):
        token = self.peek()
        name = self.name()
        sql_type = self.data_type()
        nullable, identity, constraints = None, None, []
        while True:
            if self.accept_word('IDENTITY'):
                identity = (1, 1)
                if self.accept_op('('):
                    seed = self.signed_integer()
                    self.op(',')
                    step = self.signed_integer()
                    self.op(')')
                    identity = (seed, step)
            elif self.accept_word('NULL'):
                nullable = True
            elif self.peek().is_word('NOT') and self.peek(1).is_word('NULL'):
                self.take()
                self.take()
                nullable = False
            elif self.peek().is_word('CONSTRAINT', 'PRIMARY', 'UNIQUE', 'DEFAULT', 'REFERENCES',
                                     'FOREIGN', 'CHECK'):
                constraints.append(self.column_constraint())
            else:
                return syntax.ColumnDef(token, name, sql_type, nullable, identity, constraints)

    def signed_integer(self):
        negative = bool(self.accept_op('-'))
        value = self.literal_integer().value
        return -value if negative else value

    def constraint_name(self):
        return self.name() if self.accept_word('CONSTRAINT') else None

    def column_constraint(self):
        token = self.peek()
        name = self.constraint_name()
        if self.accept_word('DEFAULT'):
            return syntax.Constraint(token, name, 'DEFAULT', [], None, None, None,
                                     self.default_literal())
        if self.peek().is_word('REFERENCES') or self.peek().is_word('FOREIGN'):
            if self.accept_word('FOREIGN'):
                self.word('KEY')
            ref_table, ref_columns = self.references()
            return syntax.Constraint(token, name, 'FOREIGN KEY', [], ref_table, ref_columns,
                                     None, None)
        return self.key_or_check(token, name, with_columns=False)

    def table_constraint(self):
        token = self.peek()
        name = self.constraint_name()
        if self.accept_word('FOREIGN'):
            self.word('KEY')
            columns = self.names_in_parens()
            ref_table, ref_columns = self.references()
            return syntax.Constraint(token, name, 'FOREIGN KEY', columns, ref_table,
                                     ref_columns, None, None)
        return self.key_or_check(token, name, with_columns=True)

    def key_or_check(self, token, name, with_columns):
        if self.accept_word('PRIMARY'):
            self.word('KEY')
            kind = 'PRIMARY KEY'
        elif self.accept_word('UNIQUE'):
            kind = 'UNIQUE'
        else:
            self.word('CHECK')
            self.op('(')
            start = self.at
            self.expression()
            text = self.text_from(start)
            self.op(')')
            return syntax.Constraint(token, name, 'CHECK', [], None, None, text, None)
        self.accept_word('CLUSTERED', 'NONCLUSTERED')
        columns = self.names_in_parens() if with_columns else []
        return syntax.Constraint(token, name, kind, columns, None, None, None, None)

    def references(self):
        self.word('REFERENCES')
        table = self.table_name()
        columns = self.names_in_parens() if self.peek().is_op('(') else None
        return table, columns

    def default_literal(self):
        if self.accept_op('('):
            literal = self.default_literal()
            self.op(')')
            return literal
        negative = bool(self.accept_op('-'))
        token = self.peek()
        if token.kind in (lexer.INTEGER, lexer.FLOAT) or (
                not negative and (token.kind == lexer.STRING or token.is_word('NULL'))):
            self.take()
            value = None if token.is_word('NULL') else token.value
            return syntax.Literal(token, -value if negative else value, token.unicode)
        self.fail()

    def drop_statement(self):
        token = self.word('DROP')
        if self.accept_word('DATABASE'):
            return syntax.DropDatabase(token, self.name())
        self.word('TABLE')
        names = [self.table_name()]
        while self.accept_op(','):
            names.append(self.table_name())
        return syntax.DropTable(token, names)

    def alter_statement(self):
        token = self.word('ALTER')
        self.word('TABLE')
        table = self.table_name()
        if self.accept_word('DROP'):
            self.word('CONSTRAINT')
            return syntax.DropConstraint(token, table, self.name())
        self.word('ADD')
        if not self.peek().is_word('CONSTRAINT', 'PRIMARY', 'UNIQUE', 'FOREIGN', 'CHECK'):
            self.fail()
        return syntax.AddConstraint(token, table, self.table_constraint())

    # EXEC sp_rename 'table', 'new name': tables only, as the tests rename them.
    def exec_statement(self):
        token = self.take()
        procedure = self.table_name()
        if procedure[-1].lower() != 'sp_rename' or len(procedure) > 2:
            self.fail()
        old = self.string()
        self.op(',')
        new = self.string()
        return syntax.RenameTable(token, old, new)

    execute_statement = exec_statement

    def string(self):
        if self.peek().kind != lexer.STRING:
            self.fail()
        return self.take().value

    def use_statement(self):
        token = self.word('USE')
        return syntax.Use(token, self.name())

    def set_statement(self):
        token = self.word('SET')
        option = self.peek()
        if option.kind != lexer.NAME:
            self.fail()
        self.take()
        if option.is_word('TRANSACTION'):
            return syntax.SetOption(token, 'TRANSACTION ISOLATION LEVEL', self.isolation_level())
        value = self.peek()
        if value.kind in (lexer.INTEGER, lexer.NAME):
            self.take()
        elif value.is_op('-') and self.peek(1).kind == lexer.INTEGER:
            self.take()
            value = lexer.Token(lexer.INTEGER, -self.take().value, '-' + value.text)
        else:
            self.fail()
        return syntax.SetOption(token, option.value.upper(), value)

    def isolation_level(self):
        """SET TRANSACTION ISOLATION LEVEL's level, as one name of its words."""
        self.word('ISOLATION')
        self.word('LEVEL')
        first = self.word('READ', 'REPEATABLE', 'SERIALIZABLE', 'SNAPSHOT')
        words = [first]
        if first.is_word('READ'):
            words.append(self.word('COMMITTED', 'UNCOMMITTED'))
        elif first.is_word('REPEATABLE'):
            words.append(self.word('READ'))
        text = ' '.join(word.text for word in words)
        return lexer.Token(lexer.NAME, text.upper(), text)

    # Expressions, by T-SQL's precedence: OR, AND, NOT, predicates, + -, * / %, unary.
    def expression(self):
        left = self.conjunction()
        while self.peek().is_word('OR'):
            token = self.take()
            left = syntax.Binary(token, 'OR', left, self.conjunction())
        return left

    def conjunction(self):
        left = self.negation()
        while self.peek().is_word('AND'):
            token = self.take()
            left = syntax.Binary(token, 'AND', left, self.negation())
        return left

    def negation(self):
        if self.peek().is_word('NOT'):
            token = self.take()
            return syntax.Unary(token, 'NOT', self.negation())
        return self.predicate()

    def predicate(self):
        left = self.additive()
        token = self.peek()
        if token.kind == lexer.OPERATOR and token.value in syntax.COMPARISONS:
            self.take()
            return syntax.Binary(token, token.value, left, self.additive())
        if token.is_word('IS'):
            self.take()
            negated = bool(self.accept_word('NOT'))
            self.word('NULL')
            return syntax.IsNull(token, left, negated)
        negated = False
        if token.is_word('NOT') and self.peek(1).is_word('LIKE', 'IN', 'BETWEEN'):
            self.take()
            negated = True
            token = self.peek()
        if self.accept_word('LIKE'):
            return syntax.Like(token, left, self.additive(), negated)
        if self.accept_word('IN'):
            self.op('(')
            items = [self.additive()]
            while self.accept_op(','):
                items.append(self.additive())
            self.op(')')
            return syntax.InList(token, left, items, negated)
        if self.accept_word('BETWEEN'):
            low = self.additive()
            self.word('AND')
            return syntax.Between(token, left, low, self.additive(), negated)
        return left

    def additive(self):
        left = self.multiplicative()
        while self.peek().is_op('+', '-'):
            token = self.take()
            left = syntax.Binary(token, token.value, left, self.multiplicative())
        return left

    def multiplicative(self):
        left = self.unary()
        while self.peek().is_op('*', '/', '%'):
            token = self.take()
            left = syntax.Binary(token, token.value, left, self.unary())
        return left

    def unary(self):
        if self.peek().is_op('-', '+'):
            token = self.take()
            operand = self.unary()
            return operand if token.value == '+' else syntax.Unary(token, '-', operand)
        return self.primary()

    def primary(self):
        token = self.peek()
        if token.kind in (lexer.INTEGER, lexer.FLOAT, lexer.STRING):
            self.take()
            return syntax.Literal(token, token.value, token.unicode)
        if token.kind == lexer.VARIABLE:
            self.take()
            return syntax.Variable(token, token.value)
        if token.is_word('NULL'):
            self.take()
            return syntax.Literal(token, None, False)
        if token.is_op('('):
            self.take()
            inner = self.expression()
            self.op(')')
            return inner
        if token.is_word('CASE'):
            return self.case()
        if token.kind == lexer.NAME and self.peek(1).is_op('('):
            return self.function()
        if self.is_name():
            name = self.name()
            if self.accept_op('.'):
                return syntax.Column(token, name, self.name())
            return syntax.Column(token, None, name)
        self.fail()

    def function(self):
        token = self.take()
        name = token.value.upper()
        if name not in FUNCTIONS:
            raise errors.SqlError(195, 10, 15, f"'{token.value}' is not a recognized built-in "
                                  f"function name.", aborts_batch=True)
        self.op('(')
        if name == 'SCOPE_IDENTITY':
            # A value of the session's, as @@IDENTITY is: read as the variable the engine gives.
            self.op(')')
            return syntax.Variable(token, 'SCOPE_IDENTITY()')
        distinct = False
        if name == 'COUNT' and self.peek().is_op('*'):
            args = [syntax.Star(self.take(), None)]
        else:
            distinct = name in AGGREGATES and bool(self.accept_word('DISTINCT'))
            if not distinct:
                self.accept_word('ALL')
            args = [self.additive()]
        self.op(')')
        return syntax.Function(token, name, args, distinct)

    def case(self):
        token = self.word('CASE')
        subject = None if self.peek().is_word('WHEN') else self.additive()
        whens = []
        while self.accept_word('WHEN'):
            if subject is None:
                condition = self.expression()
            else:
                value = self.additive()
                condition = syntax.Binary(value.token, '=', subject, value)
            self.word('THEN')
            whens.append((condition, self.additive()))
        if not whens:
            self.fail()
        otherwise = self.additive() if self.accept_word('ELSE') else None
        self.word('END')
        return syntax.Case(token, whens, otherwise)

    # sp_executesql's and sp_prepare's declarations: @name type [OUTPUT], ...
    def declarations(self):
        found = []
        while self.peek().kind != lexer.END:
            if self.peek().kind != lexer.VARIABLE:
                self.fail()
            token = self.take()
            sql_type = self.data_type()
            output = bool(self.accept_word('OUTPUT', 'OUT'))
            found.append(syntax.Declaration(token.value, sql_type, output))
            if not self.accept_op(','):
                break
        if self.peek().kind != lexer.END:
            self.fail()
        return found


def parse_batch(sql):
    return Parser(sql).batch()


def parse_declarations(text):
    return Parser(text).declarations()


def parse_condition(text):
    parser = Parser(text)
    condition = parser.expression()
    if parser.peek().kind != lexer.END:
        parser.fail()
    return condition
