"""A session's SQLite database: the connection and catalog of the database in use, and
SQLite's errors raised as SQL Server's."""

import sqlite3

from . import catalog as catalogs
from . import errors, functions

# The rows the statement being run wrote, for its constraint checks.
AFFECTED = 'temp.tds_affected'


class Store:
    def __init__(self, databases, session):
        self.databases = databases
        self.session = session
        self.raised = functions.Raised()
        self.database = None
        self.connection = None
        self.catalog = None

    def open(self, name):
        connection = self.databases.open(name, self.raised)
        connection.execute('CREATE TEMP TABLE IF NOT EXISTS tds_affected '
                           '(id INTEGER PRIMARY KEY)')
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

    def execute(self, sql, parameters=()):
        self.raised.error = None
        try:
            return self.connection.execute(sql, parameters)
        except sqlite3.Error as error:
            raise self.translated(error) from error

    def executemany(self, sql, rows):
        self.raised.error = None
        try:
            return self.connection.executemany(sql, rows)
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
