"""The command line, the listening socket and the sessions' threads."""

import argparse
import signal
import socket
import sys
import threading
import time

from . import databases, faults, log, prelogin, resultcache, seed, session, tls

DEFAULT_LOGIN = 'sa:Quillory-test-1'


class UsageError(Exception):
    pass


class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        raise UsageError(message)


def arguments(argv):
    parser = ArgumentParser(prog='tds-test-server', add_help=False)
    parser.add_argument('--data', required=True)
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--login', action='append')
    parser.add_argument('--encryption', choices=sorted(prelogin.MODES), default='off')
    parser.add_argument('--certificate')
    parser.add_argument('--key')
    parser.add_argument('--ignore-odbc-textsize', action='store_true')
    parser.add_argument('--log')
    parser.add_argument('--faults')
    parser.add_argument('--create')
    parser.add_argument('--script', action='append', default=[])
    parser.add_argument('--cache-results', action='store_true')
    options = parser.parse_args(argv)
    if options.script and not options.create:
        raise UsageError('--script needs --create')
    if options.encryption != 'not-supported' and not (options.certificate and options.key):
        raise UsageError(f'--encryption {options.encryption} needs --certificate and --key')
    logins = {}
    for pair in options.login or [DEFAULT_LOGIN]:
        user, colon, password = pair.partition(':')
        if not colon or not user:
            raise UsageError(f'--login wants USER:PASSWORD, not {pair!r}')
        logins[user] = password
    options.logins = logins
    return options


class Server:
    def __init__(self, options):
        self.encryption = prelogin.MODES[options.encryption]
        self.tls_context = (tls.server_context(options.certificate, options.key)
                            if options.certificate and options.key else None)
        self.logins = options.logins
        self.ignore_odbc_text_size = options.ignore_odbc_textsize
        self.log = log.Log(options.log)
        self.faults = faults.Faults(options.faults)
        self.databases = databases.Databases(options.data)
        self.results = resultcache.ResultCache(options.cache_results)
        self.sessions = set()
        self.lock = threading.Lock()
        self.listener = socket.create_server(('127.0.0.1', options.port))

    def watch_for_down(self):
        """A server that goes down ends the connections it has at once, not at their next
        request: the faults file is looked at a few times a second."""
        acted_on = None
        while True:
            time.sleep(DOWN_POLL_SECONDS)
            writing = self.faults.writing_with('down')
            if writing is not None and writing != acted_on:
                with self.lock:
                    ended = list(self.sessions)
                    for running in ended:
                        running.close()
                self.log.write(None, 'fault', fault='down', ended=len(ended))
                acted_on = writing

    def forget(self, ended):
        with self.lock:
            self.sessions.discard(ended)

    def serve(self):
        threading.Thread(target=self.watch_for_down, daemon=True).start()
        number = 0
        while True:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            number += 1
            started = session.Session(self, sock, number)
            with self.lock:
                self.sessions.add(started)
            started.start()

    def stop_listening(self):
        """From a signal handler: no lock, since the handler may run while the thread it
        interrupts holds one."""
        self.listener.close()

    def close_sessions(self):
        with self.lock:
            for running in list(self.sessions):
                running.close()


DOWN_POLL_SECONDS = 0.05
USAGE = ('usage: tds-test-server --data DIR [--port N] [--login USER:PASSWORD]... '
         '[--encryption not-supported|off|on|required] [--certificate PEM --key PEM] '
         '[--ignore-odbc-textsize] [--log FILE] [--faults FILE] [--create NAME [--script FILE]...] '
         '[--cache-results]')


def main(argv):
    try:
        options = arguments(argv)
        server = Server(options)
        if options.create:
            seed.seed(server.databases, options.create, options.script)
    except seed.SeedError as error:
        print(f'tds-test-server: {error}', file=sys.stderr)
        return 1
    except UsageError as error:
        print(f'{USAGE}\ntds-test-server: {error}', file=sys.stderr)
        return 2
    except (OSError, ValueError) as error:
        print(f'{USAGE}\ntds-test-server: {error}', file=sys.stderr)
        return 2

    def stop(*_):
        server.stop_listening()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print(f'listening on 127.0.0.1:{server.listener.getsockname()[1]}', flush=True)
    server.serve()
    server.close_sessions()
    return 0
