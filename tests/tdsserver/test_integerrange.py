"""The TDS test server keeps an integer column to its type's range as SQL Server does: an
identity past INT's end fails with 8115, and the database's own file holds no value beyond the
type, so that a row written into it directly cannot stand behind the server."""

import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import odbc  # noqa: E402
from server import TdsServer  # noqa: E402


class IntegerRangeTest(unittest.TestCase):
    def setUp(self):
        self.server = TdsServer('--encryption', 'not-supported')
        self.addCleanup(self.server.stop)
        with odbc.Connection(self.server.connection_string()) as connection:
            connection.execute('CREATE DATABASE quill')
        self.connection = odbc.Connection(self.server.connection_string(database='quill'))
        self.addCleanup(self.connection.close)
        self.connection.execute('CREATE TABLE Counted (ID INT IDENTITY(1, 1) NOT NULL PRIMARY '
                                'KEY, Amount INT NOT NULL, Small SMALLINT NULL)')
        self.store = sqlite3.connect(self.server.database_path('quill'), isolation_level=None)
        self.addCleanup(self.store.close)

    def test_identity_past_int_is_8115(self):
        self.store.execute('INSERT INTO Counted (ID, Amount) VALUES (2147483647, 1)')
        with self.assertRaises(odbc.OdbcError) as caught:
            self.connection.execute('INSERT INTO Counted (Amount) VALUES (2)')
        self.assertEqual(caught.exception.native, 8115)
        self.assertIn('Arithmetic overflow error converting IDENTITY to data type int.',
                      str(caught.exception))
        results, _ = self.connection.execute('SELECT ID, Amount FROM Counted')
        self.assertEqual(results, [[('2147483647', '1')]])

    def test_the_file_holds_only_what_the_type_holds(self):
        for statement in ('INSERT INTO Counted (ID, Amount) VALUES (2147483648, 1)',
                          'INSERT INTO Counted (ID, Amount) VALUES (-2147483649, 1)',
                          'INSERT INTO Counted (Amount) VALUES (9007199254740993)',
                          'INSERT INTO Counted (Amount, Small) VALUES (1, 32768)'):
            with self.subTest(statement=statement):
                with self.assertRaises(sqlite3.IntegrityError):
                    self.store.execute(statement)
        self.store.execute('INSERT INTO Counted (ID, Amount, Small) VALUES '
                           '(-2147483648, 2147483647, -32768)')
        results, _ = self.connection.execute('SELECT ID, Amount, Small FROM Counted')
        self.assertEqual(results, [[('-2147483648', '2147483647', '-32768')]])


if __name__ == '__main__':
    unittest.main()
