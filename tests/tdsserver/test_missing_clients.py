"""A client that the tests need and that is missing fails those tests with a message that
names it and says how to install it; it never makes them pass or skip. Each case runs a test
class in a Python of its own, on a PATH that lacks the client's program."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = '/usr/bin'
# (the test class, the program taken away, what its failure says)
CASES = [
    ('test_tedious.TestLogin', 'node', 'node is not installed: run scripts/setup --tests'),
    ('test_versions.TestJtds', 'javac', 'javac is not installed: run scripts/setup --tests'),
    ('test_versions.TestJtds', 'java', 'java is not installed: run scripts/setup --tests'),
]


def path_without(folder, program):
    """A folder of links to every program of /usr/bin but one."""
    for name in os.listdir(PROGRAMS):
        if name != program:
            os.symlink(os.path.join(PROGRAMS, name), os.path.join(folder, name))
    return folder


class TestMissingClients(unittest.TestCase):
    def test_each_fails_its_tests_and_says_so(self):
        for tests, program, message in CASES:
            with self.subTest(program=program):
                with tempfile.TemporaryDirectory() as folder:
                    run = subprocess.run(
                        [sys.executable, '-m', 'unittest', tests], cwd=HERE,
                        env=dict(os.environ, PATH=path_without(folder, program)),
                        capture_output=True, text=True, timeout=60)
                self.assertNotEqual(run.returncode, 0, run.stderr)
                self.assertIn(message, run.stderr)
                self.assertNotIn('skipped', run.stderr)


if __name__ == '__main__':
    unittest.main()
