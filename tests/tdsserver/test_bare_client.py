"""What a client that writes its own packets sees at the moments the real clients of these
tests cannot be made to choose or do not send: a login of a version the server does not know,
an attention that cuts an answer or comes between two requests, a request that its client ends
with the ignore bit while still sending it, and a reset before a prepared statement's call. What comes back is compared byte for byte."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from bare_client import (ALL_HEADERS, ATTENTION, END_OF_MESSAGE, IGNORE,  # noqa: E402
                         RESET_CONNECTION, RPC, SP_EXECUTE, SP_PREPARE, SQL_BATCH, BareClient,
                         int_parameter, rpc, text_parameter, utf16)
from server import PASSWORD, TdsServer  # noqa: E402

LOGINACK = 0xAD
# SELECT 1's answer ends with a DONE: DONE_COUNT, SELECT (0xC1), one row.
SELECT_DONE = bytes.fromhex('fd 1000 c100 0100000000000000')
# An answer cut by an attention ends with a DONE of no status, command or count.
CUT_DONE = bytes.fromhex('fd 0000 0000 0000000000000000')
# The acknowledgement: a DONE with DONE_ATTN, no command, no count.
ATTENTION_DONE = bytes.fromhex('fd 2000 0000 0000000000000000')
POLL_SECONDS = 30
# The acknowledgement of a reset: ENVCHANGE (0xE3) of 3 bytes, type 18, empty new and old.
RESET_ACK = bytes.fromhex('e3 0300 12 00 00')
NO_HANDLE = utf16('Could not find prepared statement with handle 1.')


class BareTest(unittest.TestCase):
    def setUp(self):
        self.server = TdsServer('--encryption', 'not-supported')
        self.addCleanup(self.server.stop)

    def connect(self):
        self.client = BareClient(self.server.port)
        self.addCleanup(self.client.close)

    def wait_for_event(self, kind):
        deadline = time.monotonic() + POLL_SECONDS
        while not self.server.events(kind):
            self.assertLess(time.monotonic(), deadline, f'the server logged no {kind}')
            time.sleep(0.05)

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


class TestAttentionCuttingAnAnswer(LoggedInTest):
    """The answer cut short ends with a DONE of its own; the acknowledgement follows in a
    message of one DONE with DONE_ATTN."""

    def test_a_long_result(self):
        self.client.batch('CREATE TABLE Digit (D INT NOT NULL); INSERT INTO Digit (D) VALUES '
                          '(0), (1), (2), (3), (4), (5), (6), (7), (8), (9)')
        self.client.send(SQL_BATCH, ALL_HEADERS + utf16(
            'SELECT a.D FROM Digit a CROSS JOIN Digit b CROSS JOIN Digit c CROSS JOIN Digit d '
            'CROSS JOIN Digit e CROSS JOIN Digit f'))
        payload, last = self.client.packet()
        self.assertEqual((payload[:1], last), (b'\x81', False))
        self.client.send(ATTENTION, b'')
        self.assertTrue(self.client.message().endswith(CUT_DONE))
        self.assertEqual(self.client.message(), ATTENTION_DONE)
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))

    def test_a_stalled_request(self):
        self.server.set_faults('stall')
        self.client.send(SQL_BATCH, ALL_HEADERS + utf16('SELECT 1'))
        self.wait_for_event('fault')
        self.client.send(ATTENTION, b'')
        self.assertEqual(self.client.message(), CUT_DONE)
        self.assertEqual(self.client.message(), ATTENTION_DONE)
        self.server.set_faults()
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))


class TestAttentionBetweenRequests(LoggedInTest):
    def test_is_acknowledged_alone_and_the_connection_goes_on(self):
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.client.send(ATTENTION, b'')
        self.assertEqual(self.client.message(), ATTENTION_DONE)
        self.assertTrue(self.client.batch('SELECT 1').endswith(SELECT_DONE))
        self.assertEqual(len(self.server.events('attention')), 1)


class TestReset(LoggedInTest):
    def test_forgets_the_prepared_statements(self):
        self.client.send(RPC, rpc(SP_PREPARE, [int_parameter('@handle', None, output=True),
                                               text_parameter('@params', ''),
                                               text_parameter('@stmt', 'SELECT 1')]))
        self.client.message()
        execute = rpc(SP_EXECUTE, [int_parameter('@handle', 1)])
        self.client.send(RPC, execute)
        self.assertNotIn(NO_HANDLE, self.client.message())
        self.client.send(RPC, execute, status=END_OF_MESSAGE | RESET_CONNECTION)
        answer = self.client.message()
        self.assertTrue(answer.startswith(RESET_ACK), answer[:8].hex())
        self.assertIn(NO_HANDLE, answer)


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
