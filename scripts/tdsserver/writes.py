"""INSERT, UPDATE and DELETE: the rows they write, converted as SQL Server converts them, the
identity values they take, and their constraints checked before the statement commits."""

from . import conversion, errors
from .catalog import quote
from .queries import bound
from .store import AFFECTED
from .translate import Source, Translator
from .types import INTEGER_LIMITS


class Writes:
    def __init__(self, store, queries, constraints):
        self.store = store
        self.queries = queries
        self.constraints = constraints
        # The last identity value a statement took, which a failed statement does not give back.
        self.burned = None

    # INSERT.
    def insert(self, node, variables, values):
        table = self.store.catalog.table(node.table.name)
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
            conversion.checked_row(table, row, 'INSERT', self.store.database)
            rows.append(row)
        if not rows:
            return 0
        names = ', '.join(quote(c.name) for c in table.columns)
        marks = ', '.join('?' for _ in table.columns)
        first = self.store.execute(f'SELECT COALESCE(MAX(rowid), 0) FROM {quote(table.name)}')
        start = first.fetchone()[0]
        self.store.executemany(f'INSERT INTO {quote(table.name)} ({names}) VALUES ({marks})',
                               rows)
        self.constraints.mark_affected(f'SELECT rowid FROM {quote(table.name)} WHERE rowid > ?',
                                       (start,))
        self.constraints.check_written(table, 'INSERT', {c.name.lower() for c in table.columns})
        return len(rows)

    def converted(self, value, column, table):
        return conversion.converted(value, column, table, self.store.database)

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
            sql, columns, translator = self.queries.translate_select(node.query, variables)
            if len(columns) != len(targets):
                number = 120 if len(columns) < len(targets) else 121
                words = 'fewer' if number == 120 else 'more'
                raise errors.SqlError(number, 1, 15, f'The select list for the INSERT statement '
                                      f'contains {words} items than the insert list. The number '
                                      f'of SELECT values must match the number of INSERT '
                                      f'columns.', aborts_batch=True)
            return self.store.execute(sql, bound(translator, values)).fetchall()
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
            rows.append(self.store.execute(f'SELECT {listed}',
                                           bound(translator, values)).fetchone())
        return rows

    def next_identity(self, table):
        seed, step = table.identity.identity
        row = self.store.execute('SELECT seq FROM sqlite_sequence WHERE name = ?',
                                 (table.name,)).fetchone()
        value = seed if row is None else row[0] + step
        kind = table.identity.type.name
        low, high = INTEGER_LIMITS[kind]
        if not low <= value <= high:
            raise errors.SqlError(8115, 1, 16, f'Arithmetic overflow error converting IDENTITY '
                                  f'to data type {kind}.', terminated=True)
        if row is None:
            self.store.execute('INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)',
                               (table.name, value))
        else:
            self.store.execute('UPDATE sqlite_sequence SET seq = ? WHERE name = ?',
                               (value, table.name))
        self.burned = (table.name, value)
        return value

    def taken_identity(self):
        """The identity value the last statement took last, or None when it took none."""
        return self.burned[1] if self.burned else None

    def keep_burned_identity(self):
        """SQL Server does not give back the identity values of a failed insert."""
        if not self.burned:
            return
        name, value = self.burned
        connection = self.store.connection
        connection.execute('BEGIN IMMEDIATE')
        if not connection.execute('UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?',
                                  (value, name)).rowcount:
            connection.execute('INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)',
                               (name, value))
        connection.execute('COMMIT')

    # UPDATE.
    def update(self, node, variables, values):
        table = self.store.catalog.table(node.table.name)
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
        found = self.store.execute(query, bound(translator, values)).fetchall()
        changes = []
        for rowid, *new in found:
            converted = [self.converted(v, c, table) for v, c in zip(new, columns)]
            for column, value in zip(columns, converted):
                if value is None and not column.nullable:
                    raise errors.null_into(column.name, self.store.database, table.name, 'UPDATE')
            changes.append((*converted, rowid))
        if not changes:
            return 0
        assigned = ', '.join(f'{quote(c.name)} = ?' for c in columns)
        self.store.executemany(f'UPDATE {quote(table.name)} SET {assigned} WHERE rowid = ?',
                               changes)
        self.constraints.mark_affected(None, [(change[-1],) for change in changes])
        touched = {c.name.lower() for c in columns}
        self.constraints.check_written(table, 'UPDATE', touched)
        self.constraints.check_references(table, 'UPDATE', touched)
        return len(changes)

    @staticmethod
    def where(translator, condition):
        return '' if condition is None else ' WHERE ' + translator.condition(condition)

    # DELETE.
    def delete(self, node, variables, values):
        table = self.store.catalog.table(node.table.name)
        translator = Translator([Source(table, None)], variables)
        where = self.where(translator, node.where)
        self.constraints.mark_affected(
            f'SELECT {quote(table.name)}.rowid FROM {quote(table.name)}{where}',
            bound(translator, values))
        count = self.store.execute(f'DELETE FROM {quote(table.name)} WHERE rowid IN '
                                   f'(SELECT id FROM {AFFECTED})').rowcount
        self.constraints.check_references(table, 'DELETE', None)
        return count
