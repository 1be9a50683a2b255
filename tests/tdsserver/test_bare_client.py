"""What a client that writes its own packets sees at the moments the real clients of these
tests cannot be made to choose: an attention that comes between two requests, and a request
that its client ends with the ignore bit while still sending it."""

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
        self.client = BareClient(self.server.port)
        self.addCleanup(self.client.close)
        answer = self.client.log_in(PASSWORD)
        self.assertIn(LOGINACK, [token for token, _ in answer])


class TestAttentionBetweenRequests(BareTest):
    def test_is_acknowledged_alone_and_the_connection_goes_on(self):
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.client.send(ATTENTION, b'')
        # A message of one DONE: DONE_ATTN, no command, no count.
        self.assertEqual(self.client.message(), bytes.fromhex('fd 2000 0000 0000000000000000'))
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.assertEqual(len(self.server.events('attention')), 1)


class TestIgnoredRequest(BareTest):
    def test_is_answered_by_one_done_with_done_error(self):
        begun = ALL_HEADERS + utf16('SELECT 1; SELECT')
        self.client.send(SQL_BATCH, begun[:20], status=0)
        self.client.send(SQL_BATCH, begun[20:], status=END_OF_MESSAGE | IGNORE)
        self.assertEqual(self.client.message(), bytes.fromhex('fd 0200 0000 0000000000000000'))
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.assertEqual([e['sql'] for e in self.server.events('batch')], ['SELECT 1'])


if __name__ == '__main__':
    unittest.main()
