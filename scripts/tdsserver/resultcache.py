"""With --cache-results, a query that comes again as the same batch is answered from memory:
its answer is encoded once, as the first run of it sent it, and every request that may write
(any but a batch of queries alone or of SET options alone, which change only what the key
holds) drops every answer kept. The benchmark sets it, so that what it measures on SQL
Server's path is the client and not this server, whose encoding of a large result in Python
would take most of the time."""

import threading

from . import engine, errors, packets, parser, rpc, syntax

# Packets sent at a time from a kept answer: a few megabytes, so that the first go out at once.
PACKETS_PER_SEND = 512


class Recorder:
    """Passes an answer's bytes on to the message writer and keeps a copy of them."""

    def __init__(self, writer):
        self.writer = writer
        self.parts = []

    def add(self, data):
        self.parts.append(bytes(data))
        self.writer.add(data)

    def __getattr__(self, name):
        return getattr(self.writer, name)


class Sent:
    """The writer of an answer already sent whole."""

    def add(self, data):
        raise AssertionError('the answer was sent already')

    def finish(self):
        pass


def send_kept(connection, kept):
    """Sends a kept answer as one reply in packets of the connection's size, their headers made
    as it goes and the kept bytes sliced without a copy: the packets' own Python loop would
    cost the client's time more than its reading of them."""
    body = connection.packet_size - packets.HEADER.size
    view = memoryview(kept)
    count = max(1, -(-len(kept) // body))
    parts = []
    for number in range(1, count + 1):
        chunk = view[(number - 1) * body:number * body]
        status = packets.END_OF_MESSAGE if number == count else 0
        parts.append(packets.HEADER.pack(packets.REPLY, status, packets.HEADER.size + len(chunk),
                                         connection.spid, number & 0xFF, 0))
        parts.append(chunk)
        if number % PACKETS_PER_SEND == 0 or number == count:
            connection.send_raw(b''.join(parts))
            parts.clear()


class ResultCache:
    def __init__(self, enabled):
        self.enabled = enabled
        self.answers = {}
        self.lock = threading.Lock()

    def run(self, session, handler, payload, response):
        """Answers the request with handler, or with the answer kept for it."""
        if not self.enabled:
            handler(payload, response)
            return
        key, writes = self.key(session, handler, payload)
        with self.lock:
            if writes:
                self.answers.clear()
            kept = self.answers.get(key) if key else None
        if kept is not None:
            session.log('cached-answer', bytes=len(kept))
            send_kept(session.connection, kept)
            response.writer = Sent()
            return
        if key is None:
            handler(payload, response)
            return
        recorder = Recorder(response.writer)
        response.writer = recorder
        handler(payload, response)
        if not response.failed:
            with self.lock:
                self.answers[key] = b''.join(recorder.parts)

    @staticmethod
    def key(session, handler, payload):
        """What a batch of queries alone is answered by, or None; and whether the request may
        write."""
        if handler != session.batch:
            return None, True
        text = payload[rpc.skip_headers(payload):].decode('utf-16-le', 'surrogatepass')
        try:
            statements = parser.parse_batch(text)
        except errors.SqlError:
            return None, False
        if statements and all(isinstance(s, syntax.SetOption) for s in statements):
            return None, False
        if not statements or any(engine.statement_command(s) != 'select' for s in statements):
            return None, True
        # A query of the session's own state (@@IDENTITY, SCOPE_IDENTITY()) answers anew.
        if any(name in text.lower() for name in engine.IDENTITY_VARIABLES):
            return None, False
        state = session.engine
        return (text, state.store.database, state.options.text_size,
                state.options.nocount), False
