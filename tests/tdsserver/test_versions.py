"""The TDS versions the server speaks: 7.2 to 7.4. A login below 7.2 is refused with an error
its client can read (in that version's encodings, before any LOGINACK), never accepted and then
answered in another version's encodings. Seen through FreeTDS at each version and through
jTDS (Debian's), whose newest version is 7.1, with TLS required."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import odbc  # noqa: E402
from server import PASSWORD, TdsServer, make_certificates  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
JTDS = '/usr/share/java/jtds.jar'
REFUSAL = ('The login asked for TDS 7.1, which this server does not speak: it speaks TDS 7.2, '
           '7.3 and 7.4.')
CLIENT_SECONDS = 60


class TestFreeTds(unittest.TestCase):
    def setUp(self):
        self.server = TdsServer('--encryption', 'not-supported')
        self.addCleanup(self.server.stop)

    def connect(self, version):
        string = self.server.connection_string().replace('TDS_Version=7.3',
                                                         f'TDS_Version={version}')
        return odbc.Connection(string)

    def test_7_1_is_refused_with_its_reason(self):
        with self.assertRaises(odbc.OdbcError) as caught:
            self.connect('7.1')
        self.assertEqual(caught.exception.records[0],
                         ('42000', 50000, f'[FreeTDS][SQL Server]{REFUSAL}'))
        self.assertEqual(self.server.events('login')[-1]['tds_version'], '0x71000001')
        self.assertEqual(self.server.events('login-failed')[-1]['number'], 50000)

    def test_7_0_is_refused_with_its_reason_without_a_pre_login(self):
        # TDS 7.0 knows no pre-login: its LOGIN7 is the first message of the connection.
        with self.assertRaises(odbc.OdbcError) as caught:
            self.connect('7.0')
        self.assertEqual(caught.exception.records[0], (
            '42000', 50000, '[FreeTDS][SQL Server]The login asked for TDS 7.0, which this '
            'server does not speak: it speaks TDS 7.2, 7.3 and 7.4.'))
        self.assertEqual(self.server.events('prelogin'), [])
        self.assertEqual(self.server.events('login')[-1]['tds_version'], '0x70000000')
        self.assertEqual(self.server.events('login-failed')[-1]['number'], 50000)

    def test_7_2_is_spoken(self):
        with self.connect('7.2') as connection:
            connection.execute('CREATE TABLE Note (ID INT IDENTITY(1, 1) PRIMARY KEY, '
                               'Title NVARCHAR(20) NOT NULL)')
            connection.execute("INSERT INTO Note (Title) VALUES (N'一'), (N'二')")
            self.assertEqual(connection.execute('SELECT Title FROM Note ORDER BY ID')[0],
                             [[('一',), ('二',)]])
            with self.assertRaises(odbc.OdbcError) as caught:
                connection.execute('SELECT Nothing FROM Note')
            self.assertEqual(caught.exception.records[0][:2], ('42S22', 207))
        self.assertEqual(self.server.events('login')[-1]['tds_version'], '0x72090002')


class TestJtds(unittest.TestCase):
    """A small Java client, compiled here by the installed javac, with ssl=require."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(JTDS):
            raise RuntimeError(f'{JTDS} is missing: run scripts/setup --tests')
        for program in ('javac', 'java'):
            if shutil.which(program) is None:
                raise RuntimeError(f'{program} is not installed: run scripts/setup --tests')
        cls.folder = tempfile.TemporaryDirectory()
        # Without the JVM's performance data, which it would leave in /tmp/hsperfdata_<user>.
        subprocess.run(['javac', '-J-XX:-UsePerfData', '-encoding', 'UTF-8', '-d', cls.folder.name,
                        os.path.join(HERE, 'JtdsClient.java')], check=True)
        make_certificates(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_its_7_1_login_is_refused_with_its_reason(self):
        folder = self.folder.name
        server = TdsServer('--encryption', 'required', '--certificate', f'{folder}/host.pem',
                           '--key', f'{folder}/host.key')
        self.addCleanup(server.stop)
        with odbc.Connection(server.connection_string(extra='Encryption=require')) as c:
            c.execute('CREATE DATABASE quill')
        run = subprocess.run(['java', '-XX:-UsePerfData', '-cp', f'{folder}:{JTDS}', 'JtdsClient',
                              str(server.port), PASSWORD],
                             capture_output=True, text=True, timeout=CLIENT_SECONDS)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout, f'refused: 50000 S1000 {REFUSAL}\n')
        self.assertEqual(server.events('tls')[-1]['negotiated'], 'full')
        login = server.events('login')[-1]
        self.assertEqual((login['tds_version'], login['app'], login['encrypted']),
                         ('0x71000001', 'jTDS', True))


if __name__ == '__main__':
    unittest.main()
