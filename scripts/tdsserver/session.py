"""One client connection from pre-login to disconnect: encryption as negotiated, the login,
then SQL batches, RPC calls and attentions, each answered as SQL Server answers them."""

import threading

from . import engine, errors, login, options, packets, parser, prelogin, rpc, tls, tokens
from .response import Attention, Dropped, Response, acknowledge_attention
from .types import SqlType

# The sizes of packet SQL Server agrees to.
PACKET_SIZES = range(512, 32768)
STALL_POLL_SECONDS = 0.1
# Prepared handles are int, as SQL Server's are.
HANDLE_TYPE = SqlType('int')
PREPARED_PROCEDURES = ('sp_prepare', 'sp_execute', 'sp_prepexec', 'sp_unprepare')


class Session(threading.Thread):
    def __init__(self, server, sock, number):
        super().__init__(daemon=True)
        self.server = server
        self.faults = server.faults
        self.number = number
        self.connection = packets.Connection(sock, spid=50 + number)
        self.engine = None
        # The database and text size of the login, which a reset brings back.
        self.logged_in = None
        self.prepared = {}
        self.next_handle = 1

    def log(self, event, **fields):
        self.server.log.write(self.number, event, **fields)

    def run(self):
        self.log('connect', port=self.connection.sock.getpeername()[1])
        try:
            if self.faults.active('down'):
                self.go_down()
            if self.greet():
                self.serve()
        except (packets.Closed, Dropped):
            pass
        finally:
            self.log('disconnect')
            self.connection.close()
            if self.engine:
                self.engine.close()
            self.server.forget(self)

    def close(self):
        self.connection.close()

    # Pre-login, encryption and login.
    def greet(self):
        message = self.connection.message()
        if message is not None and message[0] == packets.LOGIN7:
            return self.unannounced_login(message[1])
        if message is None or message[0] != packets.PRELOGIN:
            return False
        facts = prelogin.client_facts(prelogin.parse(message[1]))
        self.log('prelogin', **facts)
        answer, outcome = prelogin.negotiate(facts['encryption'], self.server.encryption)
        encrypted = outcome in (prelogin.LOGIN_ONLY, prelogin.FULL)
        # Logged before the answer, which a client without encryption may act on at once.
        if not encrypted:
            self.log('tls', answer=answer, negotiated='none', version=None)
        self.connection.send_message(packets.REPLY, prelogin.answer(answer))
        if outcome == prelogin.SERVER_ENDS:
            return False
        if encrypted:
            session = tls.Tls(self.server.tls_context)
            version = session.handshake(self.connection)
            self.connection.start_tls(session)
            self.log('tls', answer=answer, negotiated=outcome, version=version)
        return self.log_in(outcome)

    def log_in(self, outcome):
        message = self.connection.message()
        if message is None or message[0] != packets.LOGIN7:
            return False
        encrypted = self.connection.tls is not None
        if outcome == prelogin.LOGIN_ONLY:
            self.connection.stop_tls()
        received = login.parse(message[1])
        self.log_login(received, encrypted)
        if self.faults.active('hang'):
            self.hang()
        failures = self.login_errors(received)
        if failures:
            self.refuse(failures, received)
            return False
        self.accept(received)
        return True

    def unannounced_login(self, payload):
        """A LOGIN7 with no pre-login before it, as TDS 7.0 sends it: refused for its version
        as a 7.1 login is, so that its client reads why. A client of 7.1 or later sends the
        pre-login first; its login without one is not answered."""
        received = login.parse(payload)
        self.log_login(received, encrypted=False)
        if received['tds_version'] < login.OLDEST:
            self.refuse(self.login_errors(received), received)
        return False

    def log_login(self, received, encrypted):
        self.log('login', tds_version=f"0x{received['tds_version']:08X}",
                 tds_name=login.version_name(received['tds_version']),
                 packet_size=received['packet_size'], option_flags1=received['option_flags1'],
                 option_flags2=received['option_flags2'], type_flags=received['type_flags'],
                 option_flags3=received['option_flags3'], odbc=received['odbc'],
                 user=received['user'], password=received['password'], host=received['host'],
                 app=received['app'], server=received['server'], library=received['library'],
                 language=received['language'], database=received['database'],
                 encrypted=encrypted)

    def login_errors(self, received):
        user = received['user']
        if received['tds_version'] < login.OLDEST:
            return [errors.unsupported_version(login.version_name(received['tds_version']))]
        if self.faults.active('refuse-logins'):
            self.log('fault', fault='refuse-logins')
            return [errors.login_failed(user)]
        if self.server.logins.get(user) != received['password']:
            return [errors.login_failed(user)]
        database = received['database'] or 'master'
        if not self.server.databases.find(database):
            return [errors.cannot_open_database(database), errors.login_failed(user)]
        return []

    def refuse(self, failures, received):
        self.log('login-failed', number=failures[0].number, user=received['user'],
                 database=received['database'])
        old = received['tds_version'] < login.OLDEST
        response = Response(self)
        for failure in failures:
            response.error(failure, old=old)
        response.add(tokens.done(tokens.DONE_ERROR, old=old))
        response.finish()

    def accept(self, received):
        database = self.server.databases.find(received['database'] or 'master')
        # The ODBC flag lifts TEXTSIZE, to 2 GB up to TDS 7.2 and to no limit from 7.3 on, as
        # MS-TDS says; both count as no limit here, since no text comes near 2 GB. Unless the
        # server is told to keep SQL Server's default, as a server without that behaviour would.
        lifted = received['odbc'] and not self.server.ignore_odbc_text_size
        text_size = options.UNLIMITED if lifted else options.DEFAULT_TEXT_SIZE
        self.logged_in = (database, text_size)
        self.engine = engine.Engine(self.server.databases, self.number, *self.logged_in)
        answered = login.answered_version(received['tds_version'])
        size = received['packet_size']
        size = size if size in PACKET_SIZES else packets.DEFAULT_PACKET_SIZE
        response = Response(self)
        response.database_changed(database, '', state=2)
        response.add(tokens.collation_change())
        response.add(tokens.envchange(tokens.ENV_LANGUAGE, 'us_english', ''))
        response.info(5703, 1, 0, 'Changed language setting to us_english.')
        response.add(tokens.loginack(answered))
        if received['extension'] and answered == login.NEWEST:
            response.add(tokens.featureextack())
        response.add(tokens.envchange(tokens.ENV_PACKET_SIZE, str(size),
                                      str(packets.DEFAULT_PACKET_SIZE)))
        response.add(tokens.done(tokens.DONE_FINAL))
        response.finish()
        self.connection.packet_size = size

    # Requests.
    def serve(self):
        while True:
            kind, payload, reset = self.connection.message()
            if kind == packets.ATTENTION:
                self.log('attention')
                acknowledge_attention(self)
                continue
            if kind == packets.IGNORED:
                self.ignored()
                continue
            if self.faults.active('down'):
                self.go_down()
            if self.faults.active('hang'):
                self.hang()
            if self.faults.active('stall') and not self.stall():
                continue
            if kind == packets.SQL_BATCH:
                self.answer(self.batch, payload, reset)
            elif kind == packets.RPC:
                self.answer(self.call, payload, reset)
            else:
                raise packets.Closed(f'a message of type 0x{kind:02X} after the login')

    def ignored(self):
        """Answers a request that its client cancelled while sending it as MS-TDS says: not
        run, not acknowledged as an attention, but one DONE with DONE_ERROR."""
        self.log('ignored')
        response = Response(self)
        response.add(tokens.done(tokens.DONE_ERROR))
        response.finish()

    def go_down(self):
        """Ends the connection unanswered, as a server that has gone away."""
        self.log('fault', fault='down')
        raise packets.Closed('the server is down')

    def hang(self):
        """Answers nothing ever again, reading what comes until the client gives up."""
        self.log('fault', fault='hang')
        while True:
            self.connection.packet()

    def stall(self):
        """Holds the request unanswered until an attention (then False: the request is
        dropped) or until the stall is lifted (True)."""
        self.log('fault', fault='stall')
        while self.faults.active('stall'):
            packet = self.connection.packet(timeout=STALL_POLL_SECONDS)
            if packet and packet[0] == packets.ATTENTION:
                self.log('attention')
                Response(self).attention()
                return False
            if self.faults.active('hang'):
                self.hang()
        return True

    def answer(self, handler, payload, reset):
        response = Response(self)
        if reset:
            self.reset(response)
        try:
            self.server.results.run(self, handler, payload, response)
        except Attention:
            self.log('attention')
            response.attention()
            return
        response.finish()

    def reset(self, response):
        """Brings back the session of the login before the request that asks for it, as a
        logout and a new login would: its options, its database, no identity taken, no
        prepared statement. The acknowledgement opens the request's answer."""
        self.log('reset')
        self.engine.close()
        self.engine = engine.Engine(self.server.databases, self.number, *self.logged_in)
        self.prepared.clear()
        response.add(tokens.reset_ack())

    def batch(self, payload, response):
        text = payload[rpc.skip_headers(payload):].decode('utf-16-le', 'surrogatepass')
        self.log('batch', sql=text)
        try:
            statements = parser.parse_batch(text)
        except errors.SqlError as error:
            response.error(error)
            response.done('', None, error=True, more=False)
            return
        self.engine.run(statements, {}, {}, response)

    # RPC calls.
    def call(self, payload, response):
        try:
            procedure, parameters = rpc.parse(payload)
        except (ValueError, IndexError) as error:
            raise packets.Closed(f'an RPC request this server cannot read: {error}') from error
        self.log('rpc', procedure=procedure if isinstance(procedure, str) else None,
                 id=procedure if isinstance(procedure, int) else rpc.procedure_number(procedure),
                 parameters=[p.to_log() for p in parameters])
        response.in_procedure = True
        outputs = []
        try:
            outputs = self.procedure(procedure, parameters, response)
        except errors.SqlError as error:
            response.error(error)
            response.add(tokens.done(tokens.DONE_ERROR | tokens.DONE_MORE,
                                     token=tokens.DONEINPROC))
        response.add(tokens.returnstatus(0))
        for ordinal, parameter, value in outputs:
            response.add(tokens.returnvalue(ordinal, parameter.name, HANDLE_TYPE, value))
        response.add(tokens.done(tokens.DONE_ERROR if response.failed else 0,
                                 token=tokens.DONEPROC))

    def procedure(self, procedure, parameters, response):
        if isinstance(procedure, str):
            name = procedure.lower().split('.')[-1]
        else:
            name = rpc.PROCEDURES.get(procedure, procedure)
        if name == 'sp_executesql':
            statement, declarations, values = self.executesql_parts(parameters)
            self.engine.run(statement, *self.bind(declarations, values), response)
            return []
        if name in PREPARED_PROCEDURES:
            return getattr(self, name)(parameters, response)
        raise errors.no_procedure(str(procedure))

    def executesql_parts(self, parameters):
        if not parameters or not isinstance(parameters[0].value, str):
            raise errors.missing_parameter('sp_executesql', '@statement')
        declarations = parameters[1].value if len(parameters) > 1 else ''
        return (parser.parse_batch(parameters[0].value),
                parser.parse_declarations(declarations or ''), parameters[2:])

    def bind(self, declarations, parameters):
        """({name: type}, {name: value}) of the declared parameters and their values, which
        come by name or, without one, in the declaration's order."""
        variables = {d.name.lower(): d.type for d in declarations}
        values = {}
        for index, parameter in enumerate(parameters):
            if parameter.name:
                name = parameter.name.lower()
            elif index < len(declarations):
                name = declarations[index].name.lower()
            else:
                raise errors.SqlError(8144, 2, 16, 'Procedure or function has too many '
                                      'arguments specified.', aborts_batch=True)
            if name not in variables:
                raise errors.SqlError(8145, 1, 16, f'{parameter.name} is not a parameter for '
                                      f'procedure .', aborts_batch=True)
            values[name] = parameter.value
        for name in variables:
            if name not in values:
                declared = next(d.name for d in declarations if d.name.lower() == name)
                raise errors.missing_parameter('', declared)
        return variables, values

    def prepare(self, parameters):
        """Keeps a statement and its declaration under a new handle."""
        if len(parameters) < 3:
            raise errors.missing_parameter('sp_prepare', '@stmt')
        declarations = parser.parse_declarations(parameters[1].value or '')
        statements = parser.parse_batch(parameters[2].value or '')
        handle = self.next_handle
        self.next_handle += 1
        self.prepared[handle] = (statements, declarations)
        return handle

    def sp_prepare(self, parameters, response):
        return [(0, parameters[0], self.prepare(parameters))]

    def sp_prepexec(self, parameters, response):
        handle = self.prepare(parameters)
        statements, declarations = self.prepared[handle]
        outputs = [(0, parameters[0], handle)]
        self.engine.run(statements, *self.bind(declarations, parameters[3:]), response)
        return outputs

    def sp_execute(self, parameters, response):
        statements, declarations = self.handle(parameters)
        self.engine.run(statements, *self.bind(declarations, parameters[1:]), response)
        return []

    def sp_unprepare(self, parameters, response):
        self.handle(parameters)
        del self.prepared[parameters[0].value]
        return []

    def handle(self, parameters):
        handle = parameters[0].value if parameters else None
        if handle not in self.prepared:
            raise errors.no_handle(handle)
        return self.prepared[handle]

