"""What a database holds, as T-SQL knows it: tables, their columns with T-SQL types, identity,
defaults and named constraints. It is kept as JSON in the table tds_catalog of the database's
own SQLite file, beside the tables themselves, which SQLite declares with the T-SQL type names so
that another reader of the file sees the same columns."""

import json
import secrets

from . import errors
from .types import INTEGER_LIMITS, SqlType

CATALOG_TABLE = 'tds_catalog'
INTEGER_TYPES = ('tinyint', 'smallint', 'int', 'bigint')
PREFIXES = {'PRIMARY KEY': 'PK', 'UNIQUE': 'UQ', 'FOREIGN KEY': 'FK', 'CHECK': 'CK',
            'DEFAULT': 'DF'}


def quote(name):
    """A name as SQLite reads it, whatever it holds."""
    return '"' + name.replace('"', '""') + '"'


def sqlite_literal(value):
    if value is None:
        return 'NULL'
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return repr(value)


class Column:
    def __init__(self, name, sql_type, nullable, identity=None, default=None):
        self.name = name
        self.type = sql_type
        self.nullable = nullable
        self.identity = identity
        # The default as (value, unicode), as the literal of its DEFAULT gave it.
        self.default = default

    def to_json(self):
        return {'name': self.name, 'type': self.type.name, 'length': self.type.length,
                'nullable': self.nullable, 'identity': self.identity, 'default': self.default}

    @staticmethod
    def from_json(data):
        default = data['default']
        return Column(data['name'], SqlType(data['type'], data['length']), data['nullable'],
                      tuple(data['identity']) if data['identity'] else None,
                      tuple(default) if default else None)

    def sqlite_definition(self):
        if self.identity:
            return f'{quote(self.name)} INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL' + \
                self.sqlite_range()
        # SQLite takes no MAX in a type's parentheses but keeps a quoted type name as it is.
        declared = self.type.declaration()
        parts = [quote(self.name), quote(declared) if self.type.is_max else declared]
        if not self.nullable:
            parts.append('NOT NULL')
        if self.default:
            parts.append('DEFAULT ' + sqlite_literal(self.default[0]))
        return ' '.join(parts) + self.sqlite_range()

    def sqlite_range(self):
        """An integer column's range, kept by the file itself, so that a row written into it
        directly (as the tests fill tables) holds only what the type holds."""
        if self.type.name not in INTEGER_LIMITS:
            return ''
        low, high = INTEGER_LIMITS[self.type.name]
        return f' CHECK ({quote(self.name)} BETWEEN {low} AND {high})'


class Constraint:
    def __init__(self, name, kind, columns, ref_table=None, ref_columns=None, check=None):
        self.name = name
        self.kind = kind
        self.columns = columns
        self.ref_table = ref_table
        self.ref_columns = ref_columns
        # A CHECK's condition as T-SQL source, parsed again when it is used.
        self.check = check

    def to_json(self):
        return dict(vars(self))

    @staticmethod
    def from_json(data):
        return Constraint(**data)


class Table:
    def __init__(self, name, columns, constraints):
        self.name = name
        self.columns = columns
        self.constraints = constraints

    def column(self, name):
        lowered = name.lower()
        return next((column for column in self.columns if column.name.lower() == lowered), None)

    @property
    def identity(self):
        return next((column for column in self.columns if column.identity), None)

    def keys(self):
        return [c for c in self.constraints if c.kind in ('PRIMARY KEY', 'UNIQUE')]

    def to_json(self):
        return json.dumps({'name': self.name, 'columns': [c.to_json() for c in self.columns],
                           'constraints': [c.to_json() for c in self.constraints]},
                          ensure_ascii=False)

    @staticmethod
    def from_json(text):
        data = json.loads(text)
        return Table(data['name'], [Column.from_json(c) for c in data['columns']],
                     [Constraint.from_json(c) for c in data['constraints']])

    def sqlite_ddl(self):
        columns = ', '.join(column.sqlite_definition() for column in self.columns)
        return f'CREATE TABLE {quote(self.name)} ({columns})'


def generated_name(kind, table, column):
    """A name for a constraint that was given none, in the form SQL Server gives them."""
    middle = f'{table[:8]}__{column[:8]}' if column and kind != 'PRIMARY KEY' else table[:8]
    return f'{PREFIXES[kind]}__{middle}__{secrets.token_hex(8).upper()}'


class Catalog:
    """The tables of one database, read from its file at each statement so that every
    session sees what another has created."""

    def __init__(self, connection, database):
        self.connection = connection
        self.database = database
        connection.execute(f'CREATE TABLE IF NOT EXISTS {CATALOG_TABLE} '
                           '(name TEXT PRIMARY KEY, definition TEXT NOT NULL)')

    def tables(self):
        rows = self.connection.execute(f'SELECT definition FROM {CATALOG_TABLE}').fetchall()
        return [Table.from_json(row[0]) for row in rows]

    def find(self, parts):
        """The table a one- to three-part name names, or None."""
        *qualifiers, name = parts
        if qualifiers and qualifiers[-1].lower() != 'dbo':
            return None
        if len(qualifiers) == 2 and qualifiers[0].lower() != self.database.lower():
            return None
        lowered = name.lower()
        return next((table for table in self.tables() if table.name.lower() == lowered), None)

    def table(self, parts):
        table = self.find(parts)
        if table is None:
            raise errors.invalid_object('.'.join(parts))
        return table

    def save(self, table):
        self.connection.execute(f'INSERT OR REPLACE INTO {CATALOG_TABLE} VALUES (?, ?)',
                                (table.name.lower(), table.to_json()))

    def remove(self, table):
        self.connection.execute(f'DELETE FROM {CATALOG_TABLE} WHERE name = ?',
                                (table.name.lower(),))

    def constraint_names(self):
        return {c.name.lower() for table in self.tables() for c in table.constraints}

    def referencing(self, table):
        """(child table, its FOREIGN KEY constraint) for each that references table."""
        lowered = table.name.lower()
        return [(child, c) for child in self.tables() for c in child.constraints
                if c.kind == 'FOREIGN KEY' and c.ref_table.lower() == lowered]
