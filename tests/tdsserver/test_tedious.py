"""The TDS test server against a second client, tedious (Node.js), at TDS 7.4 with TLS
required: what a client written against SQL Server itself sends (its own start-up SET batch,
parameters by sp_executesql, prepared statements, cancels) must be answered as SQL Server
answers it. The database is made ready through FreeTDS; each check runs tedious."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import odbc  # noqa: E402
from server import PASSWORD, TdsServer, make_certificates  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.join(HERE, 'tedious_client.js')
MODULES = os.path.join(HERE, 'node_modules', 'tedious')
CLIENT_SECONDS = 60
SCHEMA = ["CREATE TABLE Category (ID INT IDENTITY(1, 1) NOT NULL CONSTRAINT PK_Category "
          "PRIMARY KEY, CategoryName NVARCHAR(100) NOT NULL)",
          "CREATE TABLE Note (ID INT IDENTITY(1, 1) NOT NULL CONSTRAINT PK_Note PRIMARY KEY, "
          "Title NVARCHAR(200) NULL, Body NVARCHAR(MAX) NULL, Rank INT NULL, "
          "CategoryId INT NULL CONSTRAINT FK_Note_Category REFERENCES Category (ID))",
          "INSERT INTO Category (CategoryName) VALUES (N'News'), (N'Sport')"]
# 4 UTF-16 units: two Chinese characters and one outside the BMP (a surrogate pair).
PIECE = '标题𝄞'
# How many pieces, and LEN's answer: bigint for NVARCHAR(MAX), which tedious gives as text.
LONG_PIECES = {'100 KB': (12800, '51200'), '1 MB': (131072, '524288')}
START_UP_OPTIONS = [
    ('ansi_nulls', 'ON'), ('ansi_null_dflt_on', 'ON'), ('ansi_padding', 'ON'),
    ('ansi_warnings', 'ON'), ('arithabort', 'ON'), ('concat_null_yields_null', 'ON'),
    ('datefirst', '7'), ('dateformat', 'MDY'), ('implicit_transactions', 'OFF'),
    ('language', 'us_english'), ('numeric_roundabort', 'OFF'), ('quoted_identifier', 'ON'),
    ('textsize', 2147483647), ('transaction isolation level', 'READ COMMITTED'),
    ('xact_abort', 'OFF')]


class TediousTest(unittest.TestCase):
    """A server of the test's own that requires TLS, with database "quill" ready."""

    @classmethod
    def setUpClass(cls):
        if shutil.which('node') is None:
            raise RuntimeError('node is not installed: run scripts/setup --tests')
        if not os.path.isdir(MODULES):
            raise RuntimeError(f'tedious is not installed in {HERE}: run scripts/setup --tests')
        cls.certificates = tempfile.TemporaryDirectory()
        make_certificates(cls.certificates.name)

    @classmethod
    def tearDownClass(cls):
        cls.certificates.cleanup()

    def setUp(self):
        folder = self.certificates.name
        self.server = TdsServer('--encryption', 'required', '--certificate',
                                f'{folder}/host.pem', '--key', f'{folder}/host.key')
        self.addCleanup(self.server.stop)
        setup = self.server.connection_string(extra='Encryption=require')
        with odbc.Connection(setup) as connection:
            connection.execute('CREATE DATABASE quill')
        with odbc.Connection(setup.replace('DATABASE=master', 'DATABASE=quill')) as connection:
            for statement in SCHEMA:
                connection.execute(statement)

    def start(self, steps, **config):
        config = {'port': self.server.port, 'password': PASSWORD, 'database': 'quill',
                  'steps': steps, **config}
        path = os.path.join(self.server.temporary.name, 'tedious.json')
        with open(path, 'w', encoding='utf-8') as file:
            json.dump(config, file)
        process = subprocess.Popen(['node', CLIENT, path], cwd=HERE, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.end, process)
        return process

    def paused(self, process):
        """Waits for the client's pause step; the client goes on at resume."""
        self.assertEqual(process.stdout.readline(), 'paused\n')

    @staticmethod
    def resume(process):
        process.stdin.write('\n')
        process.stdin.flush()

    def end(self, process):
        if process.poll() is None:
            process.kill()
        process.communicate()

    def finish(self, process):
        out, err = process.communicate(timeout=CLIENT_SECONDS)
        self.assertEqual(process.returncode, 0, err)
        return json.loads(out)

    def tedious(self, steps, **config):
        """What tedious reported: the connection's error (None) and each step's report."""
        result = self.finish(self.start(steps, **config))
        self.assertIsNone(result['connect'], result['connect'])
        return result['steps']

    def refused(self, **config):
        """How tedious reported the refusal, and every message of the connection."""
        result = self.finish(self.start([], **config))
        self.assertIsNotNone(result['connect'])
        return result['connect'], [(m['number'], m['state'], m['class'], m['message'])
                                   for m in result['messages']]

    def session_events(self, kind):
        """What the server logged of the last session to log in (tedious's)."""
        session = self.server.events('login')[-1]['session']
        return [e for e in self.server.events(kind) if e['session'] == session]

    def wait_for(self, kind):
        deadline = time.monotonic() + CLIENT_SECONDS
        while not self.server.events(kind):
            self.assertLess(time.monotonic(), deadline, f'the server logged no {kind}')
            time.sleep(0.05)

    @staticmethod
    def error(report):
        error = report['error']
        return error and (error['number'], error['state'], error['class'], error['message'])


class TestLogin(TediousTest):
    def test_right_password_over_tls_at_7_4(self):
        steps = self.tedious([{'batch': "SELECT N'inside'"}])
        self.assertEqual(steps[0]['rows'], [['inside']])
        login = self.server.events('login')[-1]
        self.assertEqual((login['tds_version'], login['encrypted'], login['user']),
                         ('0x74000004', True, 'sa'))
        self.assertEqual(self.server.events('tls')[-1]['negotiated'], 'full')

    def test_wrong_password_is_18456(self):
        error, messages = self.refused(password='wrong')
        self.assertEqual((error['code'], error['message']),
                         ('ELOGIN', "Login failed for user 'sa'."))
        self.assertEqual(messages, [(18456, 1, 14, "Login failed for user 'sa'.")])

    def test_unknown_database_is_4060_then_18456(self):
        error, messages = self.refused(database='nowhere')
        # tedious names the last of the login's errors, as it does against SQL Server.
        self.assertEqual((error['code'], error['message']),
                         ('ELOGIN', "Login failed for user 'sa'."))
        self.assertEqual(messages, [
            (4060, 1, 11, 'Cannot open database "nowhere" requested by the login. The login '
                          'failed.'),
            (18456, 1, 14, "Login failed for user 'sa'.")])

    def test_tds_7_1_is_refused_in_7_1_encodings(self):
        text = ('The login asked for TDS 7.1, which this server does not speak: it speaks '
                'TDS 7.2, 7.3 and 7.4.')
        error, messages = self.refused(tdsVersion='7_1')
        self.assertEqual((error['code'], error['message']), ('ELOGIN', text))
        self.assertEqual(messages, [(50000, 1, 14, text)])
        self.assertEqual(self.server.events('login')[-1]['tds_version'], '0x71000001')


class TestStartUp(TediousTest):
    def test_the_set_batch_is_accepted_whole(self):
        self.tedious([{'batch': 'SELECT 1'}])
        batch = self.session_events('batch')[0]['sql']
        self.assertTrue(batch.startswith('set ansi_nulls on\n'), batch)
        self.assertEqual(self.session_events('error'), [])
        self.assertEqual([(e['option'], e['value']) for e in self.session_events('set')],
                         START_UP_OPTIONS)

    def test_its_textsize_applies(self):
        body = '文' * 3000
        steps = self.tedious([
            {'sql': 'INSERT INTO Note (Body) VALUES (@body)', 'params': [['body', 'NVarChar',
                                                                          body]]},
            {'batch': 'SELECT Body FROM Note'}], options={'textsize': 1000})
        self.assertEqual(steps[1]['rows'], [['文' * 500]])
        self.assertIn(('textsize', 1000),
                      [(e['option'], e['value']) for e in self.session_events('set')])

    def test_another_language_is_refused(self):
        steps = self.tedious([{'batch': 'SET LANGUAGE Deutsch'}])
        self.assertEqual(self.error(steps[0]), (102, 1, 15, "Incorrect syntax near 'Deutsch'."))


class TestReset(TediousTest):
    """A reset, as a pool sends it before a connection's next use, brings back the session of
    the login: its options and its database, whatever the last user set."""

    def test_undoes_what_the_last_user_set(self):
        insert = {'sql': 'INSERT INTO Note (Title) VALUES (@title)',
                  'params': [['title', 'NVarChar', '甲']]}
        steps = self.tedious([
            {'batch': 'SET NOCOUNT ON'}, insert,
            {'batch': 'USE master'}, {'reset': True}, insert,
            {'batch': 'SELECT Title FROM Note'}])
        self.assertEqual(steps[1]['counts'], [])
        self.assertEqual(steps[3], {'error': None, 'acknowledged': True})
        self.assertEqual((steps[4]['error'], steps[4]['counts']), (None, [1]))
        self.assertEqual(steps[5]['rows'], [['甲'], ['甲']])


class TestTexts(TediousTest):
    def test_long_texts_both_ways(self):
        for size, (pieces, units) in LONG_PIECES.items():
            with self.subTest(size=size):
                body = PIECE * pieces
                steps = self.tedious([
                    {'sql': 'INSERT INTO Note (Title, Body) VALUES (@title, @body)',
                     'params': [['title', 'NVarChar', size], ['body', 'NVarChar', body]]},
                    {'sql': 'SELECT Body, LEN(Body) FROM Note WHERE Title = @title',
                     'params': [['title', 'NVarChar', size]]}])
                self.assertEqual(steps[0]['counts'], [1])
                self.assertEqual(len(steps[1]['rows']), 1)
                got, length = steps[1]['rows'][0]
                self.assertEqual(length, units)
                self.assertTrue(got == body, f'{size} came back otherwise: {len(got)} units')

    def test_chinese_non_bmp_and_nulls(self):
        steps = self.tedious([
            {'sql': 'INSERT INTO Note (Title, Body, Rank) VALUES (@title, @body, @rank)',
             'params': [['title', 'NVarChar', '数据库𠀀'], ['body', 'NVarChar', None],
                        ['rank', 'Int', None]]},
            {'batch': "INSERT INTO Note (Title) VALUES (N'添加😀')"},
            {'batch': 'SELECT Title, Body, Rank, CategoryId FROM Note ORDER BY ID'}])
        self.assertEqual(steps[2]['rows'], [['数据库𠀀', None, None, None],
                                            ['添加😀', None, None, None]])


class TestWrites(TediousTest):
    def test_parameterised_writes_report_their_row_counts(self):
        insert = {'sql': 'INSERT INTO Note (Title, Rank) VALUES (@title, @rank)',
                  'params': [['title', 'NVarChar', '甲'], ['rank', 'Int', 1]]}
        steps = self.tedious([
            insert, insert, insert,
            {'sql': 'UPDATE Note SET Rank = @rank WHERE ID > @id',
             'params': [['rank', 'Int', 5], ['id', 'Int', 1]]},
            {'sql': 'DELETE FROM Note WHERE Rank = @rank', 'params': [['rank', 'Int', 5]]},
            {'sql': 'DELETE FROM Note WHERE Rank = @rank', 'params': [['rank', 'Int', 5]]},
            {'batch': 'SELECT ID, Rank FROM Note'}])
        self.assertEqual([step['rowCount'] for step in steps[:6]], [1, 1, 1, 2, 2, 0])
        self.assertEqual(steps[6]['rows'], [[1, 1]])

    def test_errors_carry_sql_server_numbers_states_and_texts(self):
        steps = self.tedious([
            {'sql': 'INSERT INTO Note (Title, CategoryId) VALUES (@title, @category)',
             'params': [['title', 'NVarChar', 'x'], ['category', 'Int', 7]]},
            {'sql': 'SELECT Nothing FROM Note', 'params': []},
            {'sql': 'SELECT Title FROM Nowhere', 'params': []},
            {'batch': 'SELECT COUNT(*) FROM Note'}])
        self.assertEqual(self.error(steps[0]), (
            547, 0, 16, 'The INSERT statement conflicted with the FOREIGN KEY constraint '
            '"FK_Note_Category". The conflict occurred in database "quill", table '
            '"dbo.Category", column \'ID\'.'))
        self.assertEqual(self.error(steps[1]), (207, 1, 16, "Invalid column name 'Nothing'."))
        self.assertEqual(self.error(steps[2]), (208, 1, 16, "Invalid object name 'Nowhere'."))
        self.assertEqual(steps[3]['rows'], [[0]])


class TestIdentity(TediousTest):
    def test_in_the_inserting_batch(self):
        steps = self.tedious([
            {'batch': "INSERT INTO Note (Title) VALUES (N'a'), (N'b'); "
                      "SELECT SCOPE_IDENTITY(), @@IDENTITY"}])
        self.assertEqual(steps[0]['rows'], [[2, 2]])

    def test_only_identity_reaches_past_its_scope(self):
        steps = self.tedious([
            {'sql': 'INSERT INTO Note (Title) VALUES (@title)',
             'params': [['title', 'NVarChar', 'a']]},
            {'batch': 'SELECT SCOPE_IDENTITY(), @@IDENTITY'},
            {'batch': "INSERT INTO Category (CategoryName) VALUES (N'Arts')"},
            {'batch': 'SELECT @@IDENTITY'}])
        self.assertEqual(steps[1]['rows'], [[None, 1]])
        self.assertEqual(steps[3]['rows'], [[3]])

    def test_a_failed_insert_leaves_them(self):
        steps = self.tedious([
            {'batch': "INSERT INTO Note (Title) VALUES (N'a'); "
                      "INSERT INTO Note (Title, CategoryId) VALUES (N'b', 9); "
                      "SELECT SCOPE_IDENTITY(), @@IDENTITY"}])
        self.assertEqual(steps[0]['rows'], [[1, 1]])


class TestPrepared(TediousTest):
    def test_a_prepared_statement_reused(self):
        steps = self.tedious([
            {'batch': "INSERT INTO Note (Title) VALUES (N'一'), (N'二'), (N'三')"},
            {'prepare': 'SELECT Title FROM Note WHERE ID = @id', 'params': [['id', 'Int']],
             'executions': [{'id': 3}, {'id': 1}, {'id': 2}]}])
        self.assertEqual([e['rows'] for e in steps[1]['executions']],
                         [[['三']], [['一']], [['二']]])
        # By [MS-TDS]'s procedure numbers: sp_prepare 11, sp_execute 12, sp_unprepare 15.
        self.assertEqual([e['id'] for e in self.session_events('rpc')], [11, 12, 12, 12, 15])


class TestCancel(TediousTest):
    def stalled_request_ends(self, step, code, message):
        """A request the server holds, ended by the client as the step says; the connection
        then answers the next request."""
        process = self.start([{'pause': True}, dict(step, batch='SELECT 1'),
                              {'batch': 'SELECT 2'}])
        self.paused(process)
        self.server.set_faults('stall')
        self.resume(process)
        self.wait_for('attention')
        self.server.set_faults()
        steps = self.finish(process)['steps'][1:]
        self.assertEqual((steps[0]['error']['code'], steps[0]['error']['message']),
                         (code, message))
        self.assertEqual(steps[1]['rows'], [[2]])

    def test_a_stalled_request(self):
        self.stalled_request_ends({'cancel': 300}, 'ECANCEL', 'Canceled.')

    def test_the_request_time_out(self):
        self.stalled_request_ends({'timeout': 300}, 'ETIMEOUT',
                                  'Timeout: Request failed to complete in 300ms')

    def test_a_long_result(self):
        steps = self.tedious([
            {'batch': 'CREATE TABLE Digit (D INT NOT NULL); INSERT INTO Digit (D) VALUES '
                      '(0), (1), (2), (3), (4), (5), (6), (7), (8), (9)'},
            {'batch': 'SELECT a.D FROM Digit a CROSS JOIN Digit b CROSS JOIN Digit c CROSS '
                      'JOIN Digit d CROSS JOIN Digit e CROSS JOIN Digit f',
             'cancel': 'first-row'},
            {'batch': 'SELECT COUNT(*) FROM Digit'}])
        self.assertEqual((steps[1]['error']['code'], steps[1]['error']['message']),
                         ('ECANCEL', 'Canceled.'))
        self.assertLess(len(steps[1]['rows']), 1000000)
        self.assertEqual(steps[2]['rows'], [[10]])
        self.assertTrue(self.server.events('attention'))


if __name__ == '__main__':
    unittest.main()
