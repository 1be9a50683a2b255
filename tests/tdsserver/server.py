"""Starts the TDS test server for one test and reads what it logged."""

import json
import os
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PROGRAM = os.path.join(ROOT, 'scripts', 'tds-test-server')
CERTIFICATES = os.path.join(ROOT, 'scripts', 'test-certificates')
DRIVER = '/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so'
PASSWORD = 'Quillory-test-1'


def make_certificates(folder):
    subprocess.run([CERTIFICATES, folder], check=True)


class TdsServer:
    def __init__(self, *arguments, folder=None):
        self.temporary = tempfile.TemporaryDirectory()
        self.folder = folder or self.temporary.name
        self.log_path = os.path.join(self.temporary.name, 'log.jsonl')
        self.faults_path = os.path.join(self.temporary.name, 'faults')
        self.process = subprocess.Popen(
            [PROGRAM, '--data', os.path.join(self.folder, 'data'), '--log', self.log_path,
             '--faults', self.faults_path, *arguments],
            stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith('listening on 127.0.0.1:'):
            self.stop()
            raise RuntimeError(f'the server did not start: {line!r}')
        self.port = int(line.rsplit(':', 1)[1])

    def connection_string(self, user='sa', password=PASSWORD, database='master', extra=''):
        return (f'DRIVER={DRIVER};SERVER=127.0.0.1,{self.port};UID={user};PWD={password};'
                f'DATABASE={database};TDS_Version=7.3;{extra}')

    def events(self, kind=None):
        with open(self.log_path, encoding='utf-8') as file:
            found = [json.loads(line) for line in file]
        return [e for e in found if kind is None or e['event'] == kind]

    def set_faults(self, *lines):
        with open(self.faults_path + '.new', 'w', encoding='utf-8') as file:
            file.write(''.join(line + '\n' for line in lines))
        os.replace(self.faults_path + '.new', self.faults_path)

    def database_path(self, name):
        return os.path.join(self.folder, 'data', name + '.sqlite')

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            started = time.monotonic()
            self.process.wait(timeout=10)
            self.stop_seconds = time.monotonic() - started
        self.process.stdout.close()
        self.temporary.cleanup()
