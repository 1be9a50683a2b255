"""The databases of a data folder: one SQLite file each, DIR/<name>.sqlite, found by name
without regard to case as SQL Server finds them; and which session uses which."""

import os
import sqlite3
import threading

from . import catalog, errors, functions

SUFFIX = '.sqlite'
# How long a statement waits for another process (or session) that holds the file.
BUSY_SECONDS = 10


class Databases:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.users = {}
        os.makedirs(folder, exist_ok=True)
        if not self.find('master'):
            self._create_file('master')

    def find(self, name):
        """The database's name as it was created, or None."""
        lowered = name.lower()
        for entry in os.listdir(self.folder):
            if entry.endswith(SUFFIX) and entry[:-len(SUFFIX)].lower() == lowered:
                return entry[:-len(SUFFIX)]
        return None

    def path(self, name):
        return os.path.join(self.folder, name + SUFFIX)

    def open(self, name, raised):
        connection = sqlite3.connect(self.path(name), timeout=BUSY_SECONDS,
                                     isolation_level=None, check_same_thread=False)
        connection.execute('PRAGMA journal_mode=WAL')
        # A text whose bytes hold a lone surrogate (written into the file by another program)
        # is read as it is, so that a client gets it as SQL Server would send one that an
        # NVARCHAR holds.
        connection.text_factory = lambda data: data.decode('utf-8', 'surrogatepass')
        functions.install(connection, raised)
        catalog.Catalog(connection, name)
        return connection

    def _create_file(self, name):
        connection = sqlite3.connect(self.path(name), isolation_level=None)
        connection.execute('PRAGMA journal_mode=WAL')
        catalog.Catalog(connection, name)
        connection.close()

    def create(self, name):
        with self.lock:
            if self.find(name):
                raise errors.database_exists(name)
            self._create_file(name)

    def drop(self, name):
        with self.lock:
            found = self.find(name)
            if not found:
                raise errors.cannot_drop_database(name)
            if found.lower() == 'master':
                raise errors.SqlError(3708, 1, 16, "Cannot drop the database 'master' because "
                                      "it is a system database.", aborts_batch=True)
            if found.lower() in self.users.values():
                raise errors.database_in_use(found)
            for suffix in ('', '-wal', '-shm'):
                try:
                    os.remove(self.path(found) + suffix)
                except FileNotFoundError:
                    pass

    def use(self, session, name):
        with self.lock:
            if name is None:
                self.users.pop(session, None)
            else:
                self.users[session] = name.lower()
