"""The fault switches a test turns by writing a file, one switch a line:
  down                as a server that has gone away: every connection ends at once, those
                      made before too, and every new one without an answer
  refuse-logins       every login gets 18456
  stall               requests get no answer, but an attention is answered
  hang                nothing is answered, not even an attention (logins included)
  drop-after-rows N   the first result that reaches N rows is cut after its Nth row and the
                      connection closed at once; once for each time the file is written
The server reads the file again at each login and each request."""

import os
import threading


class Faults:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        # The writing of the file whose drop-after-rows has already acted.
        self.dropped_writing = None

    def _read(self):
        try:
            with open(self.path, encoding='utf-8') as file:
                writing = os.fstat(file.fileno())
                text = file.read()
        except (OSError, TypeError):
            return None, {}
        switches = {}
        for line in text.splitlines():
            words = line.split()
            if words:
                switches[words[0]] = words[1:]
        return (writing.st_ino, writing.st_mtime_ns, text), switches

    def active(self, name):
        return name in self._read()[1]

    def writing_with(self, name):
        """The file's writing while it holds the switch, else None: each writing that turns it
        on counts once, however soon another follows."""
        writing, switches = self._read()
        return writing if name in switches else None

    def rows_before_drop(self):
        """(N, the file's writing) of drop-after-rows while it is armed, else None."""
        writing, switches = self._read()
        words = switches.get('drop-after-rows')
        if not words or not words[0].isdigit():
            return None
        with self.lock:
            if writing == self.dropped_writing:
                return None
        return int(words[0]), writing

    def dropped(self, writing):
        with self.lock:
            self.dropped_writing = writing
