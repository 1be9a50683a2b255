"""One answer to one request, as tokens in a message that streams out: results row by row,
with an attention from the client or a fault able to cut it short."""

from . import tokens, types

ROWS_PER_BATCH = 200


class Attention(Exception):
    """The client sent an attention while the answer was going out."""


class Dropped(Exception):
    """The drop-after-rows fault cut the answer and closed the connection."""


class Response:
    def __init__(self, session, in_procedure=False):
        self.session = session
        self.connection = session.connection
        self.writer = session.connection.writer()
        self.in_procedure = in_procedure
        self.failed = False

    def log(self, event, **fields):
        self.session.log(event, **fields)

    def add(self, data):
        self.writer.add(data)

    def error(self, error, old=False):
        self.failed = True
        self.log('error', number=error.number, state=error.state, **{'class': error.severity},
                 message=error.text)
        self.add(tokens.message(error.number, error.state, error.severity, error.text, old=old))

    def info(self, number, state, severity, text):
        self.add(tokens.message(number, state, severity, text, info=True))

    def done(self, command, count, error, more):
        status = (tokens.DONE_ERROR if error else 0) | (tokens.DONE_COUNT if count is not None
                                                         else 0)
        if self.in_procedure:
            self.add(tokens.done(status | tokens.DONE_MORE, command, count or 0,
                                 token=tokens.DONEINPROC))
        else:
            self.add(tokens.done(status | (tokens.DONE_MORE if more else 0), command,
                                 count or 0))

    def database_changed(self, new, old, state):
        self.add(tokens.envchange(tokens.ENV_DATABASE, new, old))
        self.info(5701, state, 0, f"Changed database context to '{new}'.")

    def option_set(self, option, value):
        self.log('set', option=option, value=value)

    def result(self, columns, rows):
        """Sends the columns and every row; the number of rows sent."""
        self.add(tokens.colmetadata(columns))
        text_size = self.session.engine.options.text_size
        encoders = [types.encoder(sql_type, nullable, text_size)
                    for _, sql_type, nullable, _ in columns]
        drop = self.session.faults.rows_before_drop()
        sent = 0
        batch = []
        for row in rows:
            if drop and sent == drop[0]:
                self.drop(drop[1])
            batch.append(b'\xd1' + b''.join([encode(value)
                                             for encode, value in zip(encoders, row)]))
            sent += 1
            if len(batch) == ROWS_PER_BATCH:
                self.add(b''.join(batch))
                batch.clear()
                if self.connection.attention_waiting():
                    raise Attention
        if drop and sent == drop[0]:
            self.drop(drop[1])
        self.add(b''.join(batch))
        self.log('result', columns=[name for name, _, _, _ in columns], rows=sent)
        return sent

    def drop(self, writing):
        self.session.faults.dropped(writing)
        self.log('fault', fault='drop-after-rows')
        self.writer.flush_unfinished()
        self.connection.close()
        raise Dropped

    def attention(self):
        """Ends an answer that an attention cut short as SQL Server does: a DONE closes the
        answer's message, and the acknowledgement follows in a message of its own."""
        self.add(tokens.done(tokens.DONE_FINAL))
        self.finish()
        acknowledge_attention(self.session)

    def finish(self):
        self.writer.finish()


def acknowledge_attention(session):
    """The acknowledgement of an attention: a message of one DONE with DONE_ATTN."""
    writer = session.connection.writer()
    writer.add(tokens.done(tokens.DONE_ATTN))
    writer.finish()


