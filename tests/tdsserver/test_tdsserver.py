"""The TDS test server against the real FreeTDS ODBC driver: logins, encryption, the wire forms
of the program's statements, results, errors, attention and faults. A fault of the server must
never pass for one of the program, so each of its promises is checked here."""

import os
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import odbc  # noqa: E402
from server import DRIVER, PASSWORD, PROGRAM, ROOT, TdsServer, make_certificates  # noqa: E402

SCHEMA = os.path.join(ROOT, 'db', 'sqlserver.sql')
ARTICLE_LIST = ('SELECT Article.ID, Title, Body, Author, CategoryName FROM Article INNER JOIN '
                'Category ON Article.CategoryId = Category.ID')
ARTICLE_INSERT = 'INSERT INTO Article (Title, Body, Author, CategoryId) VALUES (?, ?, ?, ?)'
ARTICLE_UPDATE = 'UPDATE Article SET Title = ?, Body = ?, Author = ?, CategoryId = ? WHERE ID = ?'


def load_schema(connection):
    with open(SCHEMA, encoding='utf-8') as file:
        parts = file.read().split('\nGO\n')
    for part in parts:
        if part.strip():
            connection.execute(part)


class ServerTest(unittest.TestCase):
    """A server of the test's own with the schema loaded in database "quill"."""
    arguments = ('--encryption', 'not-supported')

    def setUp(self):
        self.server = TdsServer(*self.arguments)
        self.addCleanup(self.server.stop)
        with self.connect() as connection:
            connection.execute('CREATE DATABASE quill')
        self.connection = self.connect(database='quill')
        self.addCleanup(self.connection.close)
        load_schema(self.connection)
        self.connection.execute("INSERT INTO Category (CategoryName) VALUES (N'News'), "
                                "(N'Sport')")

    def connect(self, **options):
        return odbc.Connection(self.server.connection_string(**options))

    def last(self, kind):
        return self.server.events(kind)[-1]

    def assertOdbcError(self, sqlstate, native, call, *arguments, **options):
        with self.assertRaises(odbc.OdbcError) as caught:
            call(*arguments, **options)
        self.assertEqual((caught.exception.sqlstate, caught.exception.native),
                         (sqlstate, native), caught.exception)
        return caught.exception

    def rows(self, sql, *values):
        return self.connection.execute(sql, *values)[0][0]


class TestLogin(ServerTest):
    def test_right_password_logs_the_login_as_received(self):
        login = self.last('login')
        self.assertEqual((login['user'], login['password'], login['database']),
                         ('sa', 'Quillory-test-1', 'quill'))
        self.assertEqual((login['tds_version'], login['odbc'], login['encrypted']),
                         ('0x730B0003', True, False))

    def test_wrong_password_is_18456(self):
        error = self.assertOdbcError('42000', 18456, self.connect, password='wrong')
        self.assertIn("Login failed for user 'sa'.", str(error))
        self.assertEqual(self.last('login-failed')['number'], 18456)
        self.assertEqual(self.last('login')['password'], 'wrong')

    def test_unknown_user_is_18456(self):
        self.assertOdbcError('42000', 18456, self.connect, user='nobody')

    def test_unknown_database_is_4060_then_18456(self):
        with self.assertRaises(odbc.OdbcError) as caught:
            self.connect(database='nowhere')
        numbers = [native for _, native, _ in caught.exception.records]
        self.assertEqual(sorted(numbers), [0, 4060, 18456])
        self.assertIn('Cannot open database "nowhere" requested by the login. The login failed.',
                      str(caught.exception))
        self.assertEqual(self.last('login-failed')['number'], 4060)

    def test_attributes_the_program_may_add(self):
        extra = 'ClientCharset=UTF-8;TextSize=2147483647;TDS_Version=7.4'
        with odbc.Connection(self.server.connection_string(extra=extra)) as connection:
            self.assertEqual(connection.execute("SELECT N'中文'")[0], [[('中文',)]])
        self.assertEqual(self.last('login')['tds_version'], '0x74000004')
        self.assertEqual(self.last('set'), {'event': 'set', 'session': 3, 'option': 'textsize',
                                            'value': 2147483647})

    def test_database_names_ignore_case(self):
        with self.connect(database='QUILL') as connection:
            self.assertEqual(connection.execute('SELECT COUNT(*) FROM Category')[0],
                             [[('2',)]])

    def test_logins_given_on_the_command_line(self):
        server = TdsServer('--encryption', 'not-supported', '--login', 'ann:x;y{z',
                           '--login', 'bo:ü:}')
        self.addCleanup(server.stop)
        for user, password in (('ann', '{x;y{z}'), ('bo', 'ü:}')):
            with odbc.Connection(server.connection_string(user=user, password=password)):
                pass
        self.assertEqual([e['password'] for e in server.events('login')], ['x;y{z', 'ü:}'])
        with self.assertRaises(odbc.OdbcError):
            odbc.Connection(server.connection_string(user='sa'))


class TestEncryption(unittest.TestCase):
    """Each of the server's encryption answers against FreeTDS's Encryption=request and
    Encryption=require, seen from the server's side."""

    @classmethod
    def setUpClass(cls):
        cls.certificates = tempfile.TemporaryDirectory()
        make_certificates(cls.certificates.name)

    @classmethod
    def tearDownClass(cls):
        cls.certificates.cleanup()

    def server(self, mode):
        folder = self.certificates.name
        server = TdsServer('--encryption', mode, '--certificate', f'{folder}/host.pem',
                           '--key', f'{folder}/host.key')
        self.addCleanup(server.stop)
        return server

    def outcome(self, mode, encryption):
        server = self.server(mode)
        try:
            with odbc.Connection(server.connection_string(extra=f'Encryption={encryption}')) as c:
                self.assertEqual(c.execute("SELECT N'inside'")[0], [[('inside',)]])
            connected = True
        except odbc.OdbcError:
            connected = False
        tls = server.events('tls')[-1]
        logins = server.events('login')
        return connected, tls['negotiated'], tls['version'], [e['encrypted'] for e in logins]

    def test_outcomes(self):
        expected = {
            ('not-supported', 'request'): (True, 'none', None, [False]),
            ('not-supported', 'require'): (False, 'none', None, []),
            ('off', 'request'): (True, 'login-only', 'TLSv1.2', [True]),
            ('off', 'require'): (True, 'full', 'TLSv1.2', [True]),
            ('on', 'request'): (True, 'full', 'TLSv1.2', [True]),
            ('on', 'require'): (True, 'full', 'TLSv1.2', [True]),
            ('required', 'request'): (True, 'full', 'TLSv1.2', [True]),
            ('required', 'require'): (True, 'full', 'TLSv1.2', [True]),
        }
        for (mode, encryption), outcome in expected.items():
            with self.subTest(server=mode, client=encryption):
                self.assertEqual(self.outcome(mode, encryption), outcome)

    def test_server_ends_a_client_without_encryption_when_it_requires_it(self):
        for mode in ('on', 'required'):
            with self.subTest(server=mode):
                self.assertEqual(self.outcome(mode, 'off')[:2], (False, 'none'))

    def test_certificate_checked_by_a_client_given_the_ca(self):
        folder = self.certificates.name
        for name, connects in (('host', True), ('other', False), ('expired', False)):
            with self.subTest(certificate=name):
                server = TdsServer('--encryption', 'required', '--certificate',
                                   f'{folder}/{name}.pem', '--key', f'{folder}/{name}.key')
                self.addCleanup(server.stop)
                self.assertEqual(self.connects_checking(server), connects)

    def connects_checking(self, server):
        """Whether FreeTDS connects when a freetds.conf of the test's own names the CA."""
        configuration = os.path.join(self.certificates.name, 'freetds.conf')
        with open(configuration, 'w', encoding='utf-8') as file:
            file.write(f'[quill]\nhost = localhost\nport = {server.port}\ntds version = 7.3\n'
                       f'encryption = require\nca file = {self.certificates.name}/ca.pem\n')
        os.environ['FREETDSCONF'] = configuration
        self.addCleanup(os.environ.pop, 'FREETDSCONF', None)
        text = (f'DRIVER={DRIVER};Servername=quill;UID=sa;PWD={PASSWORD};DATABASE=master')
        try:
            odbc.Connection(text).close()
            return True
        except odbc.OdbcError:
            return False


class TestStatements(ServerTest):
    """The program's statements, as FreeTDS sends them, and what the server stores."""

    def test_list_queries_travel_as_batches(self):
        self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 1)
        self.assertEqual(self.rows(ARTICLE_LIST), [('1', 'T', 'B', 'A', 'News')])
        self.assertEqual(self.last('batch')['sql'], ARTICLE_LIST)
        self.assertEqual(self.rows('SELECT ID, CategoryName FROM Category'),
                         [('1', 'News'), ('2', 'Sport')])

    def parameters(self):
        call = self.last('rpc')
        self.assertEqual((call['procedure'], call['id']), (None, 10), 'sp_executesql by its number')
        return call['parameters']

    def test_insert_as_sp_executesql(self):
        self.connection.execute(ARTICLE_INSERT, 'Title', 'x' * 4001, 'Author', 2)
        statement, declaration, *values = self.parameters()
        self.assertEqual((statement['type'], declaration['type']), ('NTEXT', 'NTEXT'))
        self.assertEqual(statement['value'], ARTICLE_INSERT.replace('?', '@P{}').format(1, 2, 3, 4))
        self.assertEqual([(v['type'], v['plp']) for v in values],
                         [('NVARCHAR', False), ('NVARCHAR', True), ('NVARCHAR', False),
                          ('INTN', False)])
        self.assertEqual([v['value'] for v in values], ['Title', 'x' * 4001, 'Author', 2])
        self.assertEqual(values[3]['size'], 4)
        self.assertEqual(self.rows('SELECT Title, LEN(Body), CategoryId FROM Article'),
                         [('Title', '4001', '2')])

    def test_update_and_delete_by_a_double_row_id(self):
        self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 1)
        self.assertEqual(self.connection.execute(ARTICLE_UPDATE, 'U', 'C', 'D', 2, 1.0)[1], [1])
        row_id = self.parameters()[-1]
        self.assertIn(row_id['type'], ('FLTN', 'INTN'))
        self.assertEqual(row_id['value'], 1)
        self.assertEqual(self.rows(ARTICLE_LIST), [('1', 'U', 'C', 'D', 'Sport')])
        self.assertEqual(self.connection.execute('DELETE FROM Article WHERE ID = ?', 1.0)[1], [1])
        self.assertEqual(self.rows(ARTICLE_LIST), [])

    def test_category_statements(self):
        self.connection.execute('INSERT INTO Category VALUES (?)', 'Art')
        self.assertEqual(self.rows('SELECT CategoryName FROM Category WHERE CategoryName = ?',
                                   'ART  '), [('Art',)])
        self.connection.execute('UPDATE Category SET CategoryName = ? WHERE ID = ?', 'Music', 3.0)
        self.connection.execute('DELETE FROM Category WHERE ID = ?', 1.0)
        self.assertEqual(self.rows('SELECT ID, CategoryName FROM Category'),
                         [('2', 'Sport'), ('3', 'Music')])

    def test_prepared_call(self):
        statement = self.connection.statement()
        self.addCleanup(statement.free)
        statement.bind(['Art'])
        statement.prepare('INSERT INTO Category VALUES (?)')
        statement.run()
        statement.run()
        # FreeTDS names sp_prepexec by its number and sp_execute by its name.
        calls = [e['procedure'] or e['id'] for e in self.server.events('rpc')]
        self.assertEqual(calls[-2:], [13, 'sp_execute'])
        self.assertEqual(self.rows("SELECT COUNT(*) FROM Category WHERE CategoryName = N'art'"),
                         [('2',)])

    def test_identity_is_never_reused(self):
        self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 1)
        self.connection.execute('DELETE FROM Article')
        with self.assertRaises(odbc.OdbcError):
            self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 9)
        self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 1)
        self.assertEqual(self.rows('SELECT ID FROM Article'), [('3',)])

    def test_identity_functions_past_a_parameterised_insert(self):
        # The insert with values travels as sp_executesql: a scope of its own.
        self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 1)
        self.assertEqual(self.rows('SELECT SCOPE_IDENTITY(), @@IDENTITY'), [(None, '1')])
        self.assertEqual(self.rows("INSERT INTO Article (Title, CategoryId) VALUES (N'U', 2); "
                                   "SELECT SCOPE_IDENTITY()"), [('2',)])

    def test_texts_round_trip_byte_for_byte(self):
        for text in ('中文标题，简体', 'ﬁ 𝄞 😀 𠀋', 'שלום עולם مرحبا', 'Zoë  '):
            with self.subTest(text=text):
                self.connection.execute('DELETE FROM Article')
                self.connection.execute(ARTICLE_INSERT, text, text * 3, text, 1)
                self.assertEqual(self.rows(ARTICLE_LIST)[0][1:4], (text, text * 3, text))
                self.assertEqual(self.last('rpc')['parameters'][2]['value'], text)

    def test_long_texts_in_chunks_both_ways(self):
        body = ''.join(chr(0x4E00 + i % 2000) for i in range(500_000))
        self.connection.execute(ARTICLE_INSERT, 'T', body, 'A', 1)
        sent = self.parameters()[3]
        self.assertTrue(sent['plp'])
        self.assertEqual(self.rows('SELECT Body FROM Article'), [(body,)])
        database = sqlite3.connect(self.server.database_path('quill'))
        self.addCleanup(database.close)
        self.assertEqual(database.execute('SELECT Body FROM Article').fetchone()[0], body)

    def test_schema_as_sqlite_declares_it(self):
        database = sqlite3.connect(self.server.database_path('quill'))
        self.addCleanup(database.close)
        declared = [(name, kind, not_null) for _, name, kind, not_null, _, _ in
                    database.execute('PRAGMA table_info(Article)')]
        self.assertEqual(declared, [('ID', 'INTEGER', 1), ('Title', 'NVARCHAR(200)', 1),
                                    ('Body', 'NVARCHAR(MAX)', 1), ('Author', 'NVARCHAR(100)', 1),
                                    ('CategoryId', 'INT', 1)])


class TestSubset(ServerTest):
    """T-SQL beyond the program's statements, with SQL Server's semantics."""

    def test_select_forms(self):
        self.connection.execute("INSERT INTO Article (Title, Body, Author, CategoryId) VALUES "
                                "(N'b', N'x', N'q', 1), (N'A', N'yy', N'q', 2), (N'c', N'', N'r', 1)")
        cases = {
            'SELECT TOP 2 Title FROM Article ORDER BY Title': [('A',), ('b',)],
            'SELECT DISTINCT Author FROM Article ORDER BY Author DESC': [('r',), ('q',)],
            "SELECT a.Title, c.CategoryName FROM Article a LEFT JOIN Category c ON "
            "a.CategoryId = c.ID AND c.ID = 2 WHERE a.Title IN (N'a', N'B') ORDER BY 1":
                [('A', 'Sport'), ('b', None)],
            'SELECT COUNT(*), MIN(Title), MAX(LEN(Body)), SUM(CategoryId) FROM Article':
                [('3', 'A', '2', '4')],
            "SELECT CASE WHEN LEN(Body) > 1 THEN N'long' ELSE N'short' END, 7 / 2, NULL "
            "FROM Article WHERE Title LIKE N'[ab]%' AND ID BETWEEN 1 AND 2 ORDER BY ID":
                [('short', '3', None), ('long', '3', None)],
            "SELECT Title FROM Article WHERE NOT (Author = N'q') OR Body IS NULL": [('c',)],
            'SELECT a.Title, c.ID FROM Article a, Category c WHERE a.Author = N\'r\' '
            'ORDER BY c.ID': [('c', '1'), ('c', '2')],
            'SELECT COUNT(*) FROM Article CROSS JOIN Category': [('6',)],
        }
        for sql, rows in cases.items():
            with self.subTest(sql=sql):
                self.assertEqual(self.rows(sql), rows)

    def test_several_statements_in_one_batch(self):
        results, counts = self.connection.execute(
            "INSERT INTO Category VALUES (N'X') SELECT COUNT(*) FROM Category; "
            "DELETE FROM Category WHERE ID > 2")
        self.assertEqual((results, counts), ([[('3',)]], [1, 1]))

    def test_bracketed_names_comments_and_quotes(self):
        self.connection.execute('CREATE TABLE [Odd]]Name] ([a b] NVARCHAR(10) NULL, n INT)')
        self.connection.execute("/* a /* nested */ comment */ INSERT INTO [odd]]name] "
                                "VALUES (N'it''s', 1) -- trailing")
        self.assertEqual(self.rows('SELECT [A B], n FROM [ODD]]NAME]'), [("it's", '1')])

    def test_create_drop_and_alter(self):
        self.connection.execute('CREATE TABLE T (ID INT IDENTITY(10, 5) NOT NULL PRIMARY KEY, '
                                'Price FLOAT NULL, Code NCHAR(3) NULL UNIQUE, Flag BIT '
                                'DEFAULT 1, Big BIGINT, Small SMALLINT, Tiny TINYINT, '
                                'Ratio REAL, Name VARCHAR(MAX), CONSTRAINT CK_Price '
                                'CHECK (Price > 0))')
        self.connection.execute("INSERT INTO T (Price, Code) VALUES (1.5, N'ab'), (2, N'cd')")
        self.assertEqual(self.rows('SELECT ID, Price, Code, Flag FROM T'),
                         [('10', '1.5', 'ab ', '1'), ('15', '2', 'cd ', '1')])
        self.assertOdbcError('23000', 547, self.connection.execute,
                             'UPDATE T SET Price = -1')
        self.assertOdbcError('23000', 2627, self.connection.execute,
                             "INSERT INTO T (Code) VALUES (N'AB')")
        self.connection.execute('ALTER TABLE T DROP CONSTRAINT CK_Price')
        self.connection.execute('UPDATE T SET Price = -1')
        self.assertOdbcError('23000', 547, self.connection.execute,
                             'ALTER TABLE T ADD CONSTRAINT CK_Again CHECK (Price > 0)')
        self.connection.execute('DROP TABLE T')
        self.assertOdbcError('42S02', 208, self.connection.execute, 'SELECT * FROM T')

    def test_sp_rename_renames_a_table_and_its_references_follow(self):
        self.connection.execute("EXEC sp_rename 'Category', 'Kind'")
        self.assertOdbcError('42S02', 208, self.connection.execute, 'SELECT * FROM Category')
        self.assertEqual(self.rows('SELECT COUNT(*) FROM Kind'), [('2',)])
        self.assertOdbcError('23000', 547, self.connection.execute,
                             "INSERT INTO Article (Title, Body, Author, CategoryId) "
                             "VALUES (N't', N'b', N'a', 99)")
        self.assertOdbcError('42000', 15335, self.connection.execute,
                             "EXECUTE sp_rename N'Kind', N'Article'")
        self.assertOdbcError('42000', 15248, self.connection.execute,
                             "EXEC sp_rename 'Nowhere', 'Else'")
        self.connection.execute("EXEC dbo.sp_rename 'Kind', 'Category'")
        self.assertEqual(self.rows('SELECT COUNT(*) FROM Category'), [('2',)])

    def test_databases(self):
        self.assertOdbcError('42000', 1801, self.connection.execute, 'CREATE DATABASE Quill')
        self.assertOdbcError('08004', 911, self.connection.execute, 'USE nowhere')
        self.connection.execute('CREATE DATABASE spare')
        self.assertTrue(os.path.exists(self.server.database_path('spare')))
        self.connection.execute('DROP DATABASE SPARE')
        self.assertFalse(os.path.exists(self.server.database_path('spare')))
        self.assertOdbcError('42S02', 3701, self.connection.execute, 'DROP DATABASE spare')

    def test_outside_the_subset_is_102(self):
        for sql, near in (('EXEC sp_who', 'sp_who'), ('SELECT * FROM Article GROUP BY Title',
                                                   'GROUP'),
                          ('BEGIN TRANSACTION', 'BEGIN'), ('SELECT 1 +', '+'),
                          ('SET ANSI_NULLS OFF', 'OFF')):
            with self.subTest(sql=sql):
                error = self.assertOdbcError('42000', 102, self.connection.execute, sql)
                self.assertIn(f"Incorrect syntax near '{near}'.", str(error))


class TestErrors(ServerTest):
    """SQL Server's errors for what the schema refuses; a statement that fails changes
    nothing."""

    def error_texts(self, error):
        return [(native, text.removeprefix('[FreeTDS][SQL Server]'))
                for _, native, text in error.records]

    def test_foreign_key_on_insert_update_and_delete(self):
        self.connection.execute(ARTICLE_INSERT, 'T', 'B', 'A', 1)
        cases = [
            ((ARTICLE_INSERT, 'T', 'B', 'A', 7), 'The INSERT statement conflicted with the '
             'FOREIGN KEY constraint "FK_Article_Category". The conflict occurred in database '
             '"quill", table "dbo.Category", column \'ID\'.'),
            ((ARTICLE_UPDATE, 'T', 'B', 'A', 7, 1.0), 'The UPDATE statement conflicted with the '
             'FOREIGN KEY constraint "FK_Article_Category". The conflict occurred in database '
             '"quill", table "dbo.Category", column \'ID\'.'),
            (('DELETE FROM Category WHERE ID = ?', 1.0), 'The DELETE statement conflicted with '
             'the REFERENCE constraint "FK_Article_Category". The conflict occurred in database '
             '"quill", table "dbo.Article", column \'CategoryId\'.'),
        ]
        for arguments, text in cases:
            with self.subTest(text=text):
                error = self.assertOdbcError('23000', 547, self.connection.execute, *arguments)
                self.assertEqual(self.error_texts(error),
                                 [(547, text), (3621, 'The statement has been terminated.')])
                self.assertEqual(self.rows(ARTICLE_LIST), [('1', 'T', 'B', 'A', 'News')])

    def test_truncation_counts_utf16_units(self):
        self.connection.execute(ARTICLE_INSERT, 'é' * 200, 'B', 'A', 1)
        self.connection.execute(ARTICLE_INSERT, '𝄞' * 100, 'B', 'A', 1)
        error = self.assertOdbcError('42000', 2628, self.connection.execute, ARTICLE_INSERT,
                                     '𝄞' * 100 + 'x', 'B', 'A', 1)
        self.assertEqual(self.error_texts(error)[0][1],
                         "String or binary data would be truncated in table 'quill.dbo.Article', "
                         "column 'Title'. Truncated value: '" + '𝄞' * 100 + "'.")
        self.assertEqual(self.error_texts(error)[1], (3621, 'The statement has been terminated.'))
        self.assertEqual(self.rows('SELECT COUNT(*) FROM Article'), [('2',)])

    def test_null_into_not_null(self):
        error = self.assertOdbcError('23000', 515, self.connection.execute, ARTICLE_INSERT,
                                     None, 'B', 'A', 1)
        self.assertEqual(self.error_texts(error)[0][1], "Cannot insert the value NULL into column "
                         "'Title', table 'quill.dbo.Article'; column does not allow nulls. "
                         "INSERT fails.")

    def test_names_that_do_not_exist(self):
        error = self.assertOdbcError('42S02', 208, self.connection.execute,
                                     'SELECT * FROM Articles')
        self.assertEqual(self.error_texts(error), [(208, "Invalid object name 'Articles'.")])
        error = self.assertOdbcError('42S22', 207, self.connection.execute,
                                     'SELECT Titel FROM Article')
        self.assertEqual(self.error_texts(error), [(207, "Invalid column name 'Titel'.")])

    def test_an_error_ends_the_statement_not_the_batch(self):
        with self.assertRaises(odbc.OdbcError):
            self.connection.execute("INSERT INTO Article (Title, Body, Author, CategoryId) "
                                    "VALUES (N'a', N'b', N'c', 1), (N'a', N'b', N'c', 9); "
                                    "INSERT INTO Category VALUES (N'After')")
        self.assertEqual(self.rows('SELECT COUNT(*) FROM Article'), [('0',)])
        self.assertEqual(self.rows("SELECT ID FROM Category WHERE CategoryName = N'After'"),
                         [('3',)])

    def test_error_is_logged(self):
        with self.assertRaises(odbc.OdbcError):
            self.connection.execute('SELECT * FROM Nope')
        self.assertEqual(self.last('error'), {'event': 'error', 'session': 2, 'number': 208,
                                              'state': 1, 'class': 16,
                                              'message': "Invalid object name 'Nope'."})


class TestSetOptions(ServerTest):
    """The options a client sets after its login, kept at any of SQL Server's values, and
    refused with 102 at a value SQL Server would not take."""

    def test_values_sql_server_takes(self):
        self.connection.execute('SET DATEFORMAT dmy; SET DATEFIRST 1; '
                                'SET TRANSACTION ISOLATION LEVEL REPEATABLE READ; '
                                'SET LANGUAGE us_english; SET NUMERIC_ROUNDABORT OFF')
        self.assertEqual([(e['option'], e['value']) for e in self.server.events('set')],
                         [('dateformat', 'DMY'), ('datefirst', '1'),
                          ('transaction isolation level', 'REPEATABLE READ'),
                          ('language', 'us_english'), ('numeric_roundabort', 'OFF')])

    def test_other_values_are_102(self):
        for sql, near in (('SET DATEFORMAT xyz', 'xyz'), ('SET DATEFIRST 8', '8'),
                          ('SET TRANSACTION ISOLATION LEVEL SNAPSHOT', 'SNAPSHOT'),
                          ('SET TRANSACTION ISOLATION LEVEL READ LATER', 'LATER')):
            with self.subTest(sql=sql):
                error = self.assertOdbcError('42000', 102, self.connection.execute, sql)
                self.assertIn(f"Incorrect syntax near '{near}'.", str(error))


class TestTextSize(ServerTest):
    """TEXTSIZE cuts long values as SQL Server's does; the ODBC flag of the login lifts it."""

    def setUp(self):
        super().setUp()
        self.connection.execute(ARTICLE_INSERT, 'T', 'ab' * 5000, 'A', 1)

    def body_length(self, connection):
        return len(connection.execute('SELECT Body FROM Article')[0][0][0][0])

    def test_odbc_flag_lifts_it(self):
        self.assertEqual(self.body_length(self.connection), 10000)

    def test_set_textsize(self):
        self.connection.execute('SET TEXTSIZE 100')
        self.assertEqual(self.body_length(self.connection), 50)
        self.assertEqual(self.last('set'), {'event': 'set', 'session': 2, 'option': 'textsize',
                                            'value': 100})
        self.connection.execute('SET TEXTSIZE 0')
        self.assertEqual(self.body_length(self.connection), 2048)

    def test_ignoring_the_odbc_flag(self):
        server = TdsServer('--encryption', 'not-supported', '--ignore-odbc-textsize',
                           folder=self.server.folder)
        self.addCleanup(server.stop)
        with odbc.Connection(server.connection_string(database='quill')) as connection:
            self.assertEqual(self.body_length(connection), 2048)
        with odbc.Connection(server.connection_string(database='quill',
                                                      extra='TextSize=2147483647')) as connection:
            self.assertEqual(self.body_length(connection), 10000)
        self.assertIn(2147483647, [e['value'] for e in server.events('set')])


class TestFaults(ServerTest):
    def test_stall_is_ended_by_the_command_timeout(self):
        self.server.set_faults('stall')
        started = time.monotonic()
        self.assertOdbcError('HYT00', 0, self.connection.execute, 'SELECT 1', timeout=2)
        self.assertLess(time.monotonic() - started, 10)
        self.assertTrue(self.server.events('attention'))
        self.server.set_faults()
        self.assertEqual(self.rows('SELECT 2'), [('2',)])

    def test_hang_answers_nothing(self):
        self.server.set_faults('hang')
        self.assertOdbcError('HYT00', 0, self.connection.execute, 'SELECT 1', timeout=2)
        self.assertEqual(self.server.events('attention'), [])

    def test_drop_after_rows(self):
        for number in range(10):
            self.connection.execute(ARTICLE_INSERT, f'T{number}', 'B', 'A', 1)
        self.server.set_faults('drop-after-rows 3')
        self.assertEqual(self.rows('SELECT ID FROM Category'), [('1',), ('2',)])
        statement = self.connection.statement()
        self.addCleanup(statement.free)
        with self.assertRaises(odbc.OdbcError):
            statement.direct(ARTICLE_LIST)
            statement.rows()
        self.assertEqual(self.last('fault')['fault'], 'drop-after-rows')
        with self.connect(database='quill') as again:
            self.assertEqual(len(again.execute(ARTICLE_LIST)[0][0]), 10)

    def test_down_ends_connections_old_and_new(self):
        logins = len(self.server.events('login'))
        self.server.set_faults('down')
        with self.assertRaises(odbc.OdbcError) as raised:
            self.connection.execute('SELECT 1')
        # FreeTDS's own word for a connection that ended under a request.
        self.assertEqual(raised.exception.native, 20017)
        with self.assertRaises(odbc.OdbcError):
            self.connect()
        self.assertEqual(len(self.server.events('login')), logins)
        self.server.set_faults()
        with self.connect(database='quill') as again:
            self.assertEqual(again.execute('SELECT 1')[0], [[('1',)]])

    def test_refuse_logins(self):
        self.server.set_faults('refuse-logins')
        self.assertOdbcError('42000', 18456, self.connect)
        self.server.set_faults()
        self.connect().close()


class TestProgram(unittest.TestCase):
    def test_usage_errors_exit_2(self):
        for arguments in ([], ['--data', '/tmp/x', '--encryption', 'on'],
                          ['--data', '/tmp/x', '--encryption', 'sometimes']):
            with self.subTest(arguments=arguments):
                run = subprocess.run([PROGRAM, *arguments], capture_output=True, text=True)
                self.assertEqual(run.returncode, 2)
                self.assertTrue(run.stderr.startswith('usage: tds-test-server'))

    def test_create_makes_a_database_from_scripts_once(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        data = os.path.join(ROOT, 'scripts', 'demo-data.sql')
        server = TdsServer('--encryption', 'not-supported', '--create', 'Demo', '--script', SCHEMA,
                           '--script', data, folder=folder.name)
        with odbc.Connection(server.connection_string(database='demo')) as connection:
            self.assertEqual(connection.execute('SELECT COUNT(*) FROM Article')[0], [[('6',)]])
            connection.execute('DELETE FROM Article WHERE ID > 1')
        server.stop()
        # Made already: the scripts do not run again, and what was changed stays.
        again = TdsServer('--encryption', 'not-supported', '--create', 'Demo', '--script', SCHEMA,
                          folder=folder.name)
        self.addCleanup(again.stop)
        with odbc.Connection(again.connection_string(database='Demo')) as connection:
            self.assertEqual(connection.execute('SELECT COUNT(*) FROM Article')[0], [[('1',)]])

    def test_create_that_fails_leaves_no_database(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ['rm', '-rf', folder])
        script = os.path.join(folder, 'bad.sql')
        with open(script, 'w', encoding='utf-8') as file:
            file.write('CREATE TABLE T (ID INT)\nGO\nSELECT * FROM Nowhere\n')
        run = subprocess.run([PROGRAM, '--data', os.path.join(folder, 'data'), '--encryption',
                              'not-supported', '--create', 'Bad', '--script', script],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(run.returncode, 1)
        self.assertIn("error 208: Invalid object name 'Nowhere'.", run.stderr)
        self.assertFalse(os.path.exists(os.path.join(folder, 'data', 'Bad.sqlite')))

    def test_stops_quickly_on_sigterm(self):
        server = TdsServer('--encryption', 'not-supported')
        connection = odbc.Connection(server.connection_string())
        self.addCleanup(connection.free)
        server.stop()
        self.assertEqual(server.process.returncode, 0)
        self.assertLess(server.stop_seconds, 3)


if __name__ == '__main__':
    unittest.main()
