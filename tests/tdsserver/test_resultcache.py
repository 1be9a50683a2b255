"""The server's --cache-results, which the benchmark sets: a repeated query is answered from
memory with the rows it first sent, across connections, until a write."""

# Long enough that the answer takes more packets than the server sends at a time.
LONG_BODY = '长' * 1200000

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_tdsserver import ARTICLE_INSERT, ARTICLE_LIST, ServerTest  # noqa: E402


class ResultCacheTest(ServerTest):
    arguments = ('--encryption', 'not-supported', '--cache-results')

    def setUp(self):
        super().setUp()
        self.connection.execute(ARTICLE_INSERT, '静夜思', '床前明月光', '李白', 1)
        self.connection.execute(ARTICLE_INSERT, '😀', LONG_BODY, 'B', 2)

    def list_from_a_new_connection(self):
        with self.connect(database='quill') as connection:
            return connection.execute(ARTICLE_LIST)

    def test_a_repeated_query_is_answered_from_memory(self):
        first = self.list_from_a_new_connection()
        again = self.list_from_a_new_connection()

        rows = [('1', '静夜思', '床前明月光', '李白', 'News'), ('2', '😀', LONG_BODY, 'B', 'Sport')]
        self.assertEqual(first, ([rows], []))
        self.assertEqual(again, first)
        self.assertEqual(len(self.server.events('cached-answer')), 1)
        self.assertEqual([e['rows'] for e in self.server.events('result')
                          if e['columns'][0] == 'ID'], [2])

    def test_a_write_drops_the_kept_answer(self):
        self.list_from_a_new_connection()
        self.connection.execute(ARTICLE_INSERT, 'new', 'n', 'N', 1)

        (rows,), _ = self.list_from_a_new_connection()
        self.assertEqual(rows[-1], ('3', 'new', 'n', 'N', 'News'))
        self.assertEqual(self.server.events('cached-answer'), [])

    def test_a_query_of_the_sessions_identity_is_answered_anew(self):
        identity = 'SELECT @@IDENTITY'
        # setUp's connection took identity 2; a new one has taken none.
        self.assertEqual(self.connection.execute(identity), ([[('2',)]], []))
        with self.connect(database='quill') as connection:
            self.assertEqual(connection.execute(identity), ([[(None,)]], []))
        self.assertEqual(self.server.events('cached-answer'), [])


if __name__ == '__main__':
    unittest.main()
