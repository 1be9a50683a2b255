"""What a client that writes its own packets sees at the moments the real clients of these
tests cannot be made to choose or do not send: a login of a version the server does not know,
an attention that comes between two requests, and a request that its client ends with the
ignore bit while still sending it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bare_client import (ALL_HEADERS, ATTENTION, END_OF_MESSAGE, IGNORE, SQL_BATCH,  # noqa: E402
                         BareClient, utf16)
from server import PASSWORD, TdsServer  # noqa: E402

LOGINACK = 0xAD
# SELECT 1's answer ends with a DONE: DONE_COUNT, SELECT (0xC1), one row.
SELECT_DONE = bytes.fromhex('fd 1000 c100 0100000000000000')


class BareTest(unittest.TestCase):
    def setUp(self):
        self.server = TdsServer('--encryption', 'not-supported')
        self.addCleanup(self.server.stop)

    def connect(self):
        self.client = BareClient(self.server.port)
        self.addCleanup(self.client.close)

    def login_ack(self, **login):
        """LOGINACK's body: the interface, the version (big-endian), the server's name."""
        answer = self.client.log_in(PASSWORD, **login)
        acks = [body for token, body in answer if token == LOGINACK]
        self.assertEqual(len(acks), 1, answer)
        return acks[0]


class TestLoginVersion(BareTest):
    def test_an_unknown_version_is_answered_with_the_newest_not_above_it(self):
        # Between 7.3B (0x730B0003) and 7.4 (0x74000004), or past 7.4.
        for asked, answered in ((0x730C0003, '730b0003'), (0x75000005, '74000004')):
            with self.subTest(asked=f'0x{asked:08X}'):
                self.connect()
                self.assertEqual(self.login_ack(version=asked)[1:5].hex(), answered)
                self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))


class LoggedInTest(BareTest):
    def setUp(self):
        super().setUp()
        self.connect()
        self.login_ack()


class TestAttentionBetweenRequests(LoggedInTest):
    def test_is_acknowledged_alone_and_the_connection_goes_on(self):
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.client.send(ATTENTION, b'')
        # A message of one DONE: DONE_ATTN, no command, no count.
        self.assertEqual(self.client.message(), bytes.fromhex('fd 2000 0000 0000000000000000'))
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.assertEqual(len(self.server.events('attention')), 1)


class TestIgnoredRequest(LoggedInTest):
    def test_is_answered_by_one_done_with_done_error(self):
        begun = ALL_HEADERS + utf16('SELECT 1; SELECT')
        self.client.send(SQL_BATCH, begun[:20], status=0)
        self.client.send(SQL_BATCH, begun[20:], status=END_OF_MESSAGE | IGNORE)
        self.assertEqual(self.client.message(), bytes.fromhex('fd 0200 0000 0000000000000000'))
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.assertEqual([e['sql'] for e in self.server.events('batch')], ['SELECT 1'])


if __name__ == '__main__':
    unittest.main()
