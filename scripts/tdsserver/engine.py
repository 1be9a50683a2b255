"""Runs the statements of the T-SQL subset on a session's SQLite database as SQL Server would:
each statement atomic, constraints checked with SQL Server's errors, results typed as SQL Server
types them."""

import math
import sqlite3

from . import catalog as catalogs
from . import errors, functions, parser, syntax, tokens
from .catalog import quote
from .translate import Source, Translator
from .types import INTEGER_LIMITS

DEFAULT_TEXT_SIZE = 4096
UNLIMITED = None
# SET options whose only value here is SQL Server's value for an ODBC session; another value
# would be a behaviour this server does not have.
FIXED_OPTIONS = {'ANSI_NULLS': 'ON', 'ANSI_WARNINGS': 'ON', 'ANSI_PADDING': 'ON',
                 'ANSI_NULL_DFLT_ON': 'ON', 'CONCAT_NULL_YIELDS_NULL': 'ON',
                 'QUOTED_IDENTIFIER': 'ON', 'ARITHABORT': 'ON', 'XACT_ABORT': 'OFF',
                 'IMPLICIT_TRANSACTIONS': 'OFF', 'CURSOR_CLOSE_ON_COMMIT': 'OFF'}
AFFECTED = 'temp.tds_affected'


class Engine:
    def __init__(self, databases, session, database, odbc_text_size):
        self.databases = databases
        self.session = session
        self.raised = functions.Raised()
        self.database = None
        self.connection = None
        self.login_text_size = odbc_text_size
        self.text_size = odbc_text_size
        self.nocount = False
        # The last identity value a statement took, which a failed statement does not give back.
        self.burned = None
        self.open(database)

    def open(self, name):
        connection = self.databases.open(name, self.raised)
        connection.execute(f'CREATE TEMP TABLE IF NOT EXISTS tds_affected '
                           f'(id INTEGER PRIMARY KEY)')
        if self.connection:
            self.connection.close()
        self.connection = connection
        self.database = name
        self.catalog = catalogs.Catalog(connection, name)
        self.databases.use(self.session, name)

    def close(self):
        self.databases.use(self.session, None)
        if self.connection:
            self.connection.close()

    # Batches.
    def run(self, statements, variables, values, response):
        """Runs the statements one by one; an error ends its statement, or the whole batch
        when SQL Server's would."""
        for index, statement in enumerate(statements):
            more = index + 1 < len(statements)
            try:
                command, count = self.statement(statement, variables, values, response)
            except errors.SqlError as error:
                response.error(error)
                if error.terminated:
                    response.info(*errors.TERMINATED)
                response.done(statement_command(statement), None, error=True,
                              more=more and not error.aborts_batch)
                if error.aborts_batch:
                    return False
                continue
            response.done(command, None if self.nocount else count, error=False, more=more)
        return True

    def statement(self, statement, variables, values, response):
        if isinstance(statement, syntax.Select):
            return 'select', self.select(statement, variables, values, response)
        if isinstance(statement, syntax.SetOption):
            return self.set_option(statement, response), None
        if isinstance(statement, syntax.Use):
            return self.use(statement.name, response), None
        if isinstance(statement, syntax.CreateDatabase):
            self.databases.create(statement.name)
            return '', None
        if isinstance(statement, syntax.DropDatabase):
            self.databases.drop(statement.name)
            return '', None
        if isinstance(statement, syntax.RenameTable):
            self.atomic(statement, variables, values)
            response.info(*errors.RENAME_CAUTION)
            return '', None
        return self.atomic(statement, variables, values)

    def atomic(self, statement, variables, values):
        """A statement that writes, in a transaction of its own: all of it or nothing."""
        self.connection.execute('BEGIN IMMEDIATE')
        self.burned = None
        try:
            result = self.write(statement, variables, values)
        except BaseException:
            self.connection.execute('ROLLBACK')
            self.keep_burned_identity()
            raise
        self.connection.execute('COMMIT')
        return result

    def write(self, statement, variables, values):
        if isinstance(statement, syntax.Insert):
            return 'insert', self.insert(statement, variables, values)
        if isinstance(statement, syntax.Update):
            return 'update', self.update(statement, variables, values)
        if isinstance(statement, syntax.Delete):
            return 'delete', self.delete(statement, variables, values)
        if isinstance(statement, syntax.CreateTable):
            self.create_table(statement)
        elif isinstance(statement, syntax.DropTable):
            for name in statement.names:
                self.drop_table(name)
        elif isinstance(statement, syntax.AddConstraint):
            self.add_constraint(statement)
        elif isinstance(statement, syntax.DropConstraint):
            self.drop_constraint(statement)
        elif isinstance(statement, syntax.RenameTable):
            self.rename_table(statement)
        return '', None

    # Running SQLite.
    def execute(self, sql, parameters=()):
        self.raised.error = None
        try:
            return self.connection.execute(sql, parameters)
        except sqlite3.Error as error:
            raise self.translated(error) from error

    def translated(self, error):
        if self.raised.error:
            return self.raised.error
        return errors.SqlError(50000, 1, 16, f'SQLite: {error}', aborts_batch=True)

    def rows(self, cursor):
        """The cursor's rows, with a function's error in a row raised as SQL Server's."""
        try:
            yield from cursor
        except sqlite3.Error as error:
            raise self.translated(error) from error

    # SET and USE.
    def set_option(self, statement, response):
        option, value = statement.option, statement.value
        if option == 'TEXTSIZE' and value.kind == 'integer':
            self.text_size = (DEFAULT_TEXT_SIZE if value.value == 0 else
                              UNLIMITED if value.value < 0 else value.value)
        elif option == 'NOCOUNT' and value.kind == 'name':
            self.nocount = value.value.upper() == 'ON'
        elif FIXED_OPTIONS.get(option) != str(value.value).upper():
            raise errors.syntax(value.text)
        response.option_set(option.lower(), value.value if value.kind == 'integer'
                            else value.value.upper())
        return ''

    def use(self, name, response):
        found = self.databases.find(name)
        if not found:
            raise errors.no_database(name)
        old = self.database
        self.open(found)
        response.database_changed(found, old, state=1)
        return ''

    # SELECT.
    def sources(self, select):
        if select.table is None:
            return []
        sources = [Source(self.catalog.table(select.table.name), select.table.alias)]
        for join in select.joins:
            sources.append(Source(self.catalog.table(join.table.name), join.table.alias,
                                  outer=join.kind == 'LEFT'))
        aliases = [s.alias.lower() for s in sources]
        for alias in aliases:
            if aliases.count(alias) > 1:
                raise errors.SqlError(1013, 1, 16, f"The objects \"{alias}\" and \"{alias}\" in "
                                      f"the FROM clause have the same exposed names. Use "
                                      f"correlation names to distinguish them.",
                                      aborts_batch=True)
        return sources

    def translate_select(self, select, variables):
        """(SQLite text, result columns, translator) for a SELECT."""
        sources = self.sources(select)
        translator = Translator(sources, variables)
        outputs = []
        for item, alias in select.items:
            if isinstance(item, syntax.Star):
                outputs.extend(self.star(item, sources, translator))
            else:
                typed = translator.value(item)
                outputs.append((alias if alias is not None else
                                typed.column.name if typed.column else '', typed))
        # Only the select list and ORDER BY must not mix aggregates with bare columns.
        listed_columns = list(translator.bare_columns)
        joins = []
        for source, join in zip(sources[1:], select.joins):
            joined = f'{quote(source.table.name)} AS {quote(source.alias)}'
            if join.kind == 'CROSS':
                joins.append(f' CROSS JOIN {joined}')
                continue
            condition = translator.condition(join.condition)
            joins.append(f' {"LEFT" if join.kind == "LEFT" else "INNER"} JOIN {joined} '
                         f'ON {condition}')
        where = ''
        if select.where is not None:
            before = translator.aggregates
            where = ' WHERE ' + translator.condition(select.where)
            if translator.aggregates != before:
                raise errors.SqlError(147, 1, 15, 'An aggregate may not appear in the WHERE '
                                      'clause unless it is in a subquery contained in a HAVING '
                                      'clause or a select list, and the column being aggregated '
                                      'is an outer reference.', aborts_batch=True)
        ordering_start = len(translator.bare_columns)
        order = self.order_by(select, outputs, translator)
        bare = listed_columns + translator.bare_columns[ordering_start:]
        if translator.aggregates and bare:
            raise errors.SqlError(8120, 1, 16, f"Column '{bare[0]}' is invalid "
                                  f"in the select list because it is not contained in either "
                                  f"an aggregate function or the GROUP BY clause.",
                                  aborts_batch=True)
        limit = ''
        if select.top is not None:
            limit = ' LIMIT ' + translator.value(select.top).sql
        listed = ', '.join(self.output_sql(typed, select.distinct) for _, typed in outputs)
        source = ''
        if sources:
            first = sources[0]
            source = f' FROM {quote(first.table.name)} AS {quote(first.alias)}' + ''.join(joins)
        sql = (f"SELECT {'DISTINCT ' if select.distinct else ''}{listed}{source}{where}"
               f"{order}{limit}")
        columns = [(name, typed.type, typed.nullable, self.column_flags(typed))
                   for name, typed in outputs]
        return sql, columns, translator

    @staticmethod
    def output_sql(typed, distinct):
        # DISTINCT sets texts apart under the server's collation, not SQLite's.
        return typed.sql + (' COLLATE TSQL' if distinct and typed.type.is_text else '')

    @staticmethod
    def column_flags(typed):
        if typed.column is None:
            return 0
        return tokens.UPDATABLE | (tokens.IDENTITY if typed.column.identity else 0)

    @staticmethod
    def star(item, sources, translator):
        chosen = sources
        if item.qualifier is not None:
            chosen = [s for s in sources if s.alias.lower() == item.qualifier.lower()]
            if not chosen:
                raise errors.SqlError(4104, 1, 16, f'The multi-part identifier '
                                      f'"{item.qualifier}" could not be bound.',
                                      aborts_batch=True)
        if not chosen:
            raise errors.SqlError(263, 1, 16, 'Must specify table to select from.',
                                  aborts_batch=True)
        return [(column.name, translator.column(syntax.Column(item.token, source.alias,
                                                              column.name)))
                for source in chosen for column in source.table.columns]

    @staticmethod
    def order_by(select, outputs, translator):
        if not select.order:
            return ''
        aliases = {name.lower(): typed for name, typed in outputs if name}
        parts = []
        for expression, descending in select.order:
            if (isinstance(expression, syntax.Column) and expression.qualifier is None
                    and expression.name.lower() in aliases):
                typed = aliases[expression.name.lower()]
            elif isinstance(expression, syntax.Literal) and isinstance(expression.value, int):
                if not 1 <= expression.value <= len(outputs):
                    raise errors.SqlError(108, 1, 15, f'The ORDER BY position number '
                                          f'{expression.value} is out of range of the number '
                                          f'of items in the select list.', aborts_batch=True)
                typed = outputs[expression.value - 1][1]
            else:
                typed = translator.value(expression)
            parts.append(translator.ordering(typed) + (' DESC' if descending else ''))
        return ' ORDER BY ' + ', '.join(parts)

    def select(self, select, variables, values, response):
        sql, columns, translator = self.translate_select(select, variables)
        cursor = self.execute(sql, bound(translator, values))
        return response.result(columns, self.rows(cursor))

    # Values that go into a table.
    def converted(self, value, column, table):
        """The value as the column stores it, converted as SQL Server converts implicitly."""
        if value is None:
            return None
        kind = column.type.name
        if kind in INTEGER_LIMITS:
            number = self.to_number(value, column.type, int)
            low, high = INTEGER_LIMITS[kind]
            if not low <= number <= high:
                raise errors.SqlError(8115, 2, 16, f'Arithmetic overflow error converting '
                                      f'expression to data type {kind}.', terminated=True)
            return number
        if kind in ('float', 'real'):
            return self.to_number(value, column.type, float)
        if kind == 'bit':
            if isinstance(value, str) and value.strip().upper() in ('TRUE', 'FALSE'):
                return int(value.strip().upper() == 'TRUE')
            return int(self.to_number(value, column.type, float) != 0)
        return self.to_text(value, column, table)

    @staticmethod
    def to_number(value, sql_type, kind):
        if isinstance(value, str):
            try:
                return kind(value.strip())
            except ValueError:
                raise errors.conversion(value, sql_type.name) from None
        if kind is int:
            return math.trunc(value)
        return float(value)

    def to_text(self, value, column, table):
        if isinstance(value, float):
            text = repr(value).removesuffix('.0')
        else:
            text = str(value)
        if not column.type.is_unicode:
            text = text.encode('gbk', 'replace').decode('gbk')
        if not column.type.is_max and column.type.units(text) > column.type.length:
            cut = text.encode('utf-16-le', 'surrogatepass')[:2 * column.type.length]
            raise errors.truncated(self.database, table.name, column.name,
                                   cut.decode('utf-16-le', 'replace'))
        if column.type.name in ('nchar', 'char'):
            text += ' ' * (column.type.length - column.type.units(text))
        return text

    def checked_row(self, table, values, verb):
        for column, value in zip(table.columns, values):
            if value is None and not column.nullable:
                raise errors.null_into(column.name, self.database, table.name, verb)

    # INSERT.
    def insert(self, node, variables, values):
        table = self.catalog.table(node.table.name)
        targets = self.insert_targets(table, node.columns)
        sources = self.insert_sources(node, targets, variables, values)
        identity = table.identity
        rows = []
        for source in sources:
            given = dict(zip((c.name for c in targets), source))
            row = []
            for column in table.columns:
                if column is identity:
                    row.append(self.next_identity(table))
                elif column.name in given:
                    row.append(self.converted(given[column.name], column, table))
                else:
                    row.append(column.default[0] if column.default else None)
            self.checked_row(table, row, 'INSERT')
            rows.append(row)
        if not rows:
            return 0
        names = ', '.join(quote(c.name) for c in table.columns)
        marks = ', '.join('?' for _ in table.columns)
        first = self.execute(f'SELECT COALESCE(MAX(rowid), 0) FROM {quote(table.name)}')
        start = first.fetchone()[0]
        try:
            self.connection.executemany(
                f'INSERT INTO {quote(table.name)} ({names}) VALUES ({marks})', rows)
        except sqlite3.Error as error:
            raise self.translated(error) from error
        self.mark_affected(f'SELECT rowid FROM {quote(table.name)} WHERE rowid > ?', (start,))
        self.check_written(table, 'INSERT', {c.name.lower() for c in table.columns})
        return len(rows)

    @staticmethod
    def insert_targets(table, names):
        if names is None:
            return [c for c in table.columns if not c.identity]
        targets = []
        for name in names:
            column = table.column(name)
            if column is None:
                raise errors.invalid_column(name)
            if column in targets:
                raise errors.column_given_twice(column.name)
            if column.identity:
                raise errors.identity_insert(table.name)
            targets.append(column)
        return targets

    def insert_sources(self, node, targets, variables, values):
        if node.query is not None:
            sql, columns, translator = self.translate_select(node.query, variables)
            if len(columns) != len(targets):
                number = 120 if len(columns) < len(targets) else 121
                words = 'fewer' if number == 120 else 'more'
                raise errors.SqlError(number, 1, 15, f'The select list for the INSERT statement '
                                      f'contains {words} items than the insert list. The number '
                                      f'of SELECT values must match the number of INSERT '
                                      f'columns.', aborts_batch=True)
            return self.execute(sql, bound(translator, values)).fetchall()
        rows = []
        for row in node.rows:
            if len(row) != len(targets):
                if node.columns is None:
                    raise errors.insert_count()
                raise errors.column_count() if len(row) > len(targets) else errors.SqlError(
                    109, 1, 15, 'There are more columns in the INSERT statement than values '
                    'specified in the VALUES clause. The number of values in the VALUES clause '
                    'must match the number of columns specified in the INSERT statement.',
                    aborts_batch=True)
            translator = Translator([], variables)
            listed = ', '.join(translator.value(value).sql for value in row)
            rows.append(self.execute(f'SELECT {listed}', bound(translator, values)).fetchone())
        return rows

    def next_identity(self, table):
        seed, step = table.identity.identity
        row = self.execute('SELECT seq FROM sqlite_sequence WHERE name = ?',
                           (table.name,)).fetchone()
        value = seed if row is None else row[0] + step
        kind = table.identity.type.name
        low, high = INTEGER_LIMITS[kind]
        if not low <= value <= high:
            raise errors.SqlError(8115, 1, 16, f'Arithmetic overflow error converting IDENTITY '
                                  f'to data type {kind}.', terminated=True)
        if row is None:
            self.execute('INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)',
                         (table.name, value))
        else:
            self.execute('UPDATE sqlite_sequence SET seq = ? WHERE name = ?', (value, table.name))
        self.burned = (table.name, value)
        return value

    def keep_burned_identity(self):
        """SQL Server does not give back the identity values of a failed insert."""
        if not self.burned:
            return
        name, value = self.burned
        self.connection.execute('BEGIN IMMEDIATE')
        if not self.connection.execute('UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE '
                                       'name = ?', (value, name)).rowcount:
            self.connection.execute('INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)',
                                    (name, value))
        self.connection.execute('COMMIT')

    # UPDATE.
    def update(self, node, variables, values):
        table = self.catalog.table(node.table.name)
        translator = Translator([Source(table, None)], variables)
        columns, expressions = [], []
        for target, expression in node.assignments:
            column = table.column(target.name)
            if column is None:
                raise errors.invalid_column(target.name)
            if column.identity:
                raise errors.identity_update(column.name)
            if column in columns:
                raise errors.column_given_twice(column.name)
            columns.append(column)
            expressions.append(translator.value(expression).sql)
        where = self.where(translator, node.where)
        query = (f"SELECT {quote(table.name)}.rowid, {', '.join(expressions)} FROM "
                 f"{quote(table.name)}{where}")
        found = self.execute(query, bound(translator, values)).fetchall()
        changes = []
        for rowid, *new in found:
            converted = [self.converted(v, c, table) for v, c in zip(new, columns)]
            for column, value in zip(columns, converted):
                if value is None and not column.nullable:
                    raise errors.null_into(column.name, self.database, table.name, 'UPDATE')
            changes.append((*converted, rowid))
        if not changes:
            return 0
        assigned = ', '.join(f'{quote(c.name)} = ?' for c in columns)
        try:
            self.connection.executemany(
                f'UPDATE {quote(table.name)} SET {assigned} WHERE rowid = ?', changes)
        except sqlite3.Error as error:
            raise self.translated(error) from error
        self.mark_affected(None, [(change[-1],) for change in changes])
        touched = {c.name.lower() for c in columns}
        self.check_written(table, 'UPDATE', touched)
        self.check_references(table, 'UPDATE', touched)
        return len(changes)

    @staticmethod
    def where(translator, condition):
        return '' if condition is None else ' WHERE ' + translator.condition(condition)

    # DELETE.
    def delete(self, node, variables, values):
        table = self.catalog.table(node.table.name)
        translator = Translator([Source(table, None)], variables)
        where = self.where(translator, node.where)
        self.mark_affected(f'SELECT {quote(table.name)}.rowid FROM {quote(table.name)}{where}',
                           bound(translator, values))
        count = self.execute(f'DELETE FROM {quote(table.name)} WHERE rowid IN '
                             f'(SELECT id FROM {AFFECTED})').rowcount
        self.check_references(table, 'DELETE', None)
        return count

    # Constraints, checked on the rows a statement wrote, before it commits.
    def mark_affected(self, query, parameters):
        self.execute(f'DELETE FROM {AFFECTED}')
        if query is None:
            self.connection.executemany(f'INSERT INTO {AFFECTED} VALUES (?)', parameters)
        else:
            self.execute(f'INSERT INTO {AFFECTED} {query}', parameters)

    def check_written(self, table, verb, touched):
        for constraint in table.constraints:
            columns = {c.lower() for c in constraint.columns}
            if constraint.kind == 'FOREIGN KEY' and columns & touched:
                self.check_foreign_key(table, constraint, verb, only_affected=True)
            elif constraint.kind == 'CHECK':
                self.check_condition(table, constraint, verb, only_affected=True)
            elif constraint.kind in ('PRIMARY KEY', 'UNIQUE') and columns & touched:
                self.check_unique(table, constraint)

    def check_references(self, table, verb, touched):
        for child, constraint in self.catalog.referencing(table):
            if touched is None or {c.lower() for c in constraint.ref_columns} & touched:
                self.check_foreign_key(child, constraint, verb, only_affected=False,
                                       reference=True)

    def check_foreign_key(self, table, constraint, verb, only_affected, reference=False):
        parent = self.catalog.table([constraint.ref_table])
        pairs = list(zip(constraint.columns, constraint.ref_columns))
        present = ' AND '.join(f'a.{quote(c)} IS NOT NULL' for c, _ in pairs)
        matches = ' AND '.join(f'p.{quote(r)} = a.{quote(c)}'
                               + (' COLLATE TSQL' if table.column(c).type.is_text else '')
                               for c, r in pairs)
        scope = f' AND a.rowid IN (SELECT id FROM {AFFECTED})' if only_affected else ''
        query = (f'SELECT 1 FROM {quote(table.name)} a WHERE {present}{scope} AND NOT EXISTS '
                 f'(SELECT 1 FROM {quote(parent.name)} p WHERE {matches}) LIMIT 1')
        if self.execute(query).fetchone():
            if reference:
                raise errors.conflict(verb, 'REFERENCE', constraint.name, self.database,
                                      table.name, table.column(pairs[0][0]).name)
            raise errors.conflict(verb, 'FOREIGN KEY', constraint.name, self.database,
                                  parent.name, parent.column(pairs[0][1]).name)

    def check_condition(self, table, constraint, verb, only_affected):
        translator = Translator([Source(table, 'a')], {})
        condition = translator.condition(parser.parse_condition(constraint.check))
        scope = f' AND a.rowid IN (SELECT id FROM {AFFECTED})' if only_affected else ''
        query = f'SELECT 1 FROM {quote(table.name)} a WHERE NOT {condition}{scope} LIMIT 1'
        if self.execute(query).fetchone():
            named = {name.split('.', 1)[1] for name in translator.bare_columns}
            raise errors.conflict(verb, 'CHECK', constraint.name, self.database, table.name,
                                  named.pop() if len(named) == 1 else None)

    def check_unique(self, table, constraint, verb=None):
        found = self.duplicate(table, constraint, only_affected=verb is None)
        if found is None:
            return
        shown = ', '.join('<NULL>' if v is None else str(v) for v in found)
        if verb is None:
            kind = 'PRIMARY KEY' if constraint.kind == 'PRIMARY KEY' else 'UNIQUE KEY'
            raise errors.duplicate(kind, constraint.name, table.name, shown)
        raise errors.SqlError(1505, 1, 16, f"The CREATE UNIQUE INDEX statement terminated "
                              f"because a duplicate key was found for the object name "
                              f"'dbo.{table.name}' and the index name '{constraint.name}'. The "
                              f"duplicate key value is ({shown}).", terminated=True)

    def duplicate(self, table, constraint, only_affected):
        columns = [table.column(c) for c in constraint.columns]
        if all(c.identity for c in columns):
            return None
        same = ' AND '.join(
            f'(a.{quote(c.name)} = b.{quote(c.name)}'
            f"{' COLLATE TSQL' if c.type.is_text else ''} OR (a.{quote(c.name)} IS NULL AND "
            f'b.{quote(c.name)} IS NULL))' for c in columns)
        scope = f' WHERE a.rowid IN (SELECT id FROM {AFFECTED})' if only_affected else ''
        listed = ', '.join(f'a.{quote(c.name)}' for c in columns)
        return self.execute(f'SELECT {listed} FROM {quote(table.name)} a JOIN '
                            f'{quote(table.name)} b ON b.rowid <> a.rowid AND {same}{scope} '
                            f'LIMIT 1').fetchone()

    # CREATE TABLE, DROP TABLE, ALTER TABLE.
    def create_table(self, node):
        name = node.name[-1]
        if self.catalog.find(node.name):
            raise errors.object_exists(name)
        table = catalogs.Table(name, [], [])
        for definition in node.columns:
            self.add_column(table, definition)
        for constraint in node.constraints:
            self.add_table_constraint(table, constraint)
        existing = self.catalog.constraint_names()
        for constraint in table.constraints:
            if constraint.name.lower() in existing:
                raise errors.object_exists(constraint.name)
            existing.add(constraint.name.lower())
            if constraint.kind == 'FOREIGN KEY':
                self.check_reference_target(table, constraint)
        self.execute(table.sqlite_ddl())
        self.catalog.save(table)

    def add_column(self, table, definition):
        if table.column(definition.name):
            raise errors.SqlError(2705, 3, 16, f"Column names in each table must be unique. "
                                  f"Column name '{definition.name}' in table '{table.name}' is "
                                  f"specified more than once.", aborts_batch=True)
        if definition.identity:
            if table.identity:
                raise errors.SqlError(2744, 2, 16, f"Multiple identity columns specified for "
                                      f"table '{table.name}'. Only one identity column per table "
                                      f"is allowed.", aborts_batch=True)
            if definition.type.name not in catalogs.INTEGER_TYPES or definition.nullable:
                raise errors.SqlError(2749, 2, 16, f"Identity column '{definition.name}' must be "
                                      f"of data type int, bigint, smallint, tinyint, or decimal "
                                      f"or numeric with a scale of 0, and constrained to be "
                                      f"nonnullable.", aborts_batch=True)
        keyed = any(c.kind == 'PRIMARY KEY' for c in definition.constraints)
        nullable = definition.nullable if definition.nullable is not None else not (
            keyed or definition.identity)
        column = catalogs.Column(definition.name, definition.type, nullable, definition.identity)
        table.columns.append(column)
        for constraint in definition.constraints:
            if constraint.kind == 'DEFAULT':
                column.default = (self.converted(constraint.default.value, column, table),
                                  constraint.default.unicode)
            self.add_table_constraint(table, constraint, column.name)

    def add_table_constraint(self, table, node, column=None):
        columns = [column] if column else [self.table_column(table, c).name
                                           for c in node.columns]
        name = node.name or catalogs.generated_name(node.kind, table.name, column)
        ref_table, ref_columns = None, None
        if node.kind == 'FOREIGN KEY':
            ref_table, ref_columns = node.ref_table[-1], node.ref_columns
        if node.kind == 'PRIMARY KEY':
            if any(c.kind == 'PRIMARY KEY' for c in table.constraints):
                raise errors.SqlError(8110, 1, 16, f"Cannot add multiple PRIMARY KEY constraints "
                                      f"to table '{table.name}'.", aborts_batch=True)
            for key in columns:
                table.column(key).nullable = False
        constraint = catalogs.Constraint(name, node.kind, columns, ref_table, ref_columns,
                                         node.check)
        table.constraints.append(constraint)
        return constraint

    @staticmethod
    def table_column(table, name):
        column = table.column(name)
        if column is None:
            raise errors.SqlError(1911, 1, 16, f"Column name '{name}' does not exist in the "
                                  f"target table or view.", aborts_batch=True)
        return column

    def check_reference_target(self, table, constraint):
        """A FOREIGN KEY must name a table and its PRIMARY KEY or UNIQUE columns."""
        parent = table if constraint.ref_table.lower() == table.name.lower() else \
            self.catalog.find([constraint.ref_table])
        if parent is None:
            raise errors.SqlError(1767, 0, 16, f"Foreign key '{constraint.name}' references "
                                  f"invalid table '{constraint.ref_table}'.", aborts_batch=True)
        constraint.ref_table = parent.name
        keys = [k for k in parent.keys()]
        if constraint.ref_columns is None:
            primary = next((k for k in keys if k.kind == 'PRIMARY KEY'), None)
            constraint.ref_columns = list(primary.columns) if primary else []
        referenced = [parent.column(c) for c in constraint.ref_columns]
        wanted = {c.name.lower() for c in referenced if c}
        if None in referenced or len(referenced) != len(constraint.columns) or not any(
                {c.lower() for c in k.columns} == wanted for k in keys):
            raise errors.SqlError(1776, 0, 16, f"There are no primary or candidate keys in the "
                                  f"referenced table '{parent.name}' that match the referencing "
                                  f"column list in the foreign key '{constraint.name}'.",
                                  aborts_batch=True)
        constraint.ref_columns = [c.name for c in referenced]

    def drop_table(self, name):
        table = self.catalog.find(name)
        if table is None:
            raise errors.cannot_drop_table('.'.join(name))
        others = [(child, c) for child, c in self.catalog.referencing(table)
                  if child.name != table.name]
        if others:
            raise errors.SqlError(3726, 1, 16, f"Could not drop object 'dbo.{table.name}' "
                                  f"because it is referenced by a FOREIGN KEY constraint.",
                                  aborts_batch=True)
        self.execute(f'DROP TABLE {quote(table.name)}')
        self.catalog.remove(table)

    def rename_table(self, node):
        """The table under its new name; the references to it follow, as SQL Server's keep to
        the object whatever it is called."""
        table = self.catalog.find([node.old])
        if table is None:
            raise errors.no_object_to_rename()
        if self.catalog.find([node.new]) is not None:
            raise errors.name_in_use(node.new)
        self.execute(f'ALTER TABLE {quote(table.name)} RENAME TO {quote(node.new)}')
        old = table.name
        self.catalog.remove(table)
        table.name = node.new
        for constraint in table.constraints:
            if constraint.kind == 'FOREIGN KEY' and constraint.ref_table.lower() == old.lower():
                constraint.ref_table = node.new
        self.catalog.save(table)
        for child in self.catalog.tables():
            changed = False
            for constraint in child.constraints:
                if constraint.kind == 'FOREIGN KEY' and constraint.ref_table.lower() == \
                        old.lower():
                    constraint.ref_table = node.new
                    changed = True
            if changed:
                self.catalog.save(child)

    def add_constraint(self, node):
        table = self.catalog.table(node.table)
        constraint = self.add_table_constraint(table, node.constraint)
        if constraint.name.lower() in self.catalog.constraint_names():
            raise errors.object_exists(constraint.name)
        if constraint.kind == 'FOREIGN KEY':
            self.check_reference_target(table, constraint)
            self.check_foreign_key(table, constraint, 'ALTER TABLE', only_affected=False)
        elif constraint.kind == 'CHECK':
            self.check_condition(table, constraint, 'ALTER TABLE', only_affected=False)
        else:
            self.check_unique(table, constraint, verb='ALTER TABLE')
        self.catalog.save(table)

    def drop_constraint(self, node):
        table = self.catalog.table(node.table)
        lowered = node.name.lower()
        constraint = next((c for c in table.constraints if c.name.lower() == lowered), None)
        if constraint is None:
            raise errors.cannot_drop_constraint(node.name)
        for child, reference in self.catalog.referencing(table):
            if constraint.kind in ('PRIMARY KEY', 'UNIQUE') and [
                    c.lower() for c in reference.ref_columns] == [
                    c.lower() for c in constraint.columns]:
                raise errors.SqlError(3725, 0, 16, f"The constraint '{constraint.name}' is being "
                                      f"referenced by table '{child.name}', foreign key "
                                      f"constraint '{reference.name}'.", aborts_batch=True)
        if constraint.kind == 'DEFAULT':
            table.column(constraint.columns[0]).default = None
        table.constraints.remove(constraint)
        self.catalog.save(table)


def bound(translator, values):
    """The values of the variables a translated statement names, by their SQLite names."""
    return {key: values.get(name) for name, key in translator.bound.items()}


def statement_command(statement):
    return {syntax.Select: 'select', syntax.Insert: 'insert', syntax.Update: 'update',
            syntax.Delete: 'delete'}.get(type(statement), '')

