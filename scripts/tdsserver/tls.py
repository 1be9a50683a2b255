"""TLS 1.2 inside TDS: the handshake travels in PRELOGIN packets, then TLS records go straight
on the socket, carrying the TDS packets. The ssl module's memory BIOs let one object do both."""

import ssl

from . import packets


def server_context(certificate, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(certificate, key)
    return context


class Tls:
    def __init__(self, context):
        self.incoming = ssl.MemoryBIO()
        self.outgoing = ssl.MemoryBIO()
        self.session = context.wrap_bio(self.incoming, self.outgoing, server_side=True)

    def handshake(self, connection):
        """Runs the handshake over PRELOGIN messages; raises packets.Closed when it fails."""
        while True:
            message = connection.message()
            if message is None or message[0] != packets.PRELOGIN:
                raise packets.Closed('the client left the TLS handshake')
            self.incoming.write(message[1])
            try:
                self.session.do_handshake()
                done = True
            except ssl.SSLWantReadError:
                done = False
            except ssl.SSLError as error:
                raise packets.Closed(f'TLS handshake failed: {error}') from error
            flight = self.outgoing.read()
            if flight:
                connection.send_message(packets.PRELOGIN, flight)
            if done:
                return self.session.version()

    def decrypt(self, records):
        self.incoming.write(records)
        plain = []
        while True:
            try:
                plain.append(self.session.read(65536))
            except (ssl.SSLWantReadError, ssl.SSLZeroReturnError):
                return b''.join(plain)
            except ssl.SSLError as error:
                raise packets.Closed(f'TLS failed: {error}') from error

    def encrypt(self, data):
        self.session.write(data)
        return self.outgoing.read()
