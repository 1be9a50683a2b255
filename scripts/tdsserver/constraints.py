"""The constraints of a table, checked on the rows a statement wrote before it commits, or on
the whole table when a constraint is added, with SQL Server's errors for a row that breaks
one."""

from . import errors, parser
from .catalog import quote
from .store import AFFECTED
from .translate import Source, Translator


class Constraints:
    def __init__(self, store):
        self.store = store

    def mark_affected(self, query, parameters):
        self.store.execute(f'DELETE FROM {AFFECTED}')
        if query is None:
            self.store.executemany(f'INSERT INTO {AFFECTED} VALUES (?)', parameters)
        else:
            self.store.execute(f'INSERT INTO {AFFECTED} {query}', parameters)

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
        for child, constraint in self.store.catalog.referencing(table):
            if touched is None or {c.lower() for c in constraint.ref_columns} & touched:
                self.check_foreign_key(child, constraint, verb, only_affected=False,
                                       reference=True)

    def check_foreign_key(self, table, constraint, verb, only_affected, reference=False):
        parent = self.store.catalog.table([constraint.ref_table])
        pairs = list(zip(constraint.columns, constraint.ref_columns))
        present = ' AND '.join(f'a.{quote(c)} IS NOT NULL' for c, _ in pairs)
        matches = ' AND '.join(f'p.{quote(r)} = a.{quote(c)}'
                               + (' COLLATE TSQL' if table.column(c).type.is_text else '')
                               for c, r in pairs)
        scope = f' AND a.rowid IN (SELECT id FROM {AFFECTED})' if only_affected else ''
        query = (f'SELECT 1 FROM {quote(table.name)} a WHERE {present}{scope} AND NOT EXISTS '
                 f'(SELECT 1 FROM {quote(parent.name)} p WHERE {matches}) LIMIT 1')
        if self.store.execute(query).fetchone():
            if reference:
                raise errors.conflict(verb, 'REFERENCE', constraint.name, self.store.database,
                                      table.name, table.column(pairs[0][0]).name)
            raise errors.conflict(verb, 'FOREIGN KEY', constraint.name, self.store.database,
                                  parent.name, parent.column(pairs[0][1]).name)

    def check_condition(self, table, constraint, verb, only_affected):
        translator = Translator([Source(table, 'a')], {})
        condition = translator.condition(parser.parse_condition(constraint.check))
        scope = f' AND a.rowid IN (SELECT id FROM {AFFECTED})' if only_affected else ''
        query = f'SELECT 1 FROM {quote(table.name)} a WHERE NOT {condition}{scope} LIMIT 1'
        if self.store.execute(query).fetchone():
            named = {name.split('.', 1)[1] for name in translator.bare_columns}
            raise errors.conflict(verb, 'CHECK', constraint.name, self.store.database, table.name,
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
        return self.store.execute(f'SELECT {listed} FROM {quote(table.name)} a JOIN '
                                  f'{quote(table.name)} b ON b.rowid <> a.rowid AND '
                                  f'{same}{scope} LIMIT 1').fetchone()
