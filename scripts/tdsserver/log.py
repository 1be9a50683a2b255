"""The server's log: one JSON object a line, written and flushed before the server answers what
the line describes, so that a test holding the answer can already read the line.

Every line has "event" and "session" (a number per connection, from 1). The events:
  connect      "port": the client's port
  prelogin     "encryption": the client's byte (0 off, 1 on, 2 not supported, 3 required),
               "version": the client's version as "a.b.c.d", "mars": true or false
  tls          "answer": the server's encryption byte in its pre-login answer; "negotiated":
               "none", "login-only" or "full"; "version": e.g. "TLSv1.2" or null
  login        "tds_version": hex as "0x730B0003", "tds_name": e.g. "7.3B", "packet_size",
               "option_flags1", "option_flags2", "type_flags", "option_flags3" (numbers),
               "odbc": fODBC of option_flags2, "user", "password" (as received, in clear: this
               is a test server), "host", "app", "server", "library", "language", "database",
               "encrypted": whether the LOGIN7 packet came inside TLS
  login-failed "number": 18456, 4060 or 50000 (a TDS version below 7.2), "user", "database"
  batch        "sql": the text of the batch
  rpc          "procedure": a name, or "id" the procedure's number; "parameters": a list of
               {"name", "type" (the TDS type as MS-TDS names it: NVARCHAR, NTEXT, INTN...),
               "size" (the declared length or size), "plp" (true or false), "chunks" (PLP
               chunks received, null when not PLP), "output", "value" (texts as text,
               numbers as numbers, null as null)}
  attention    (nothing more)
  ignored      (nothing more): a request that its client ended with the ignore bit
  reset        (nothing more): a request's first packet asked for the session of the login
  error        "number", "state", "class", "message"
  set          "option" (lower case, e.g. "textsize"), "value"
  result       "columns": the names, "rows": the rows sent
  cached-answer  "bytes": an answer sent as kept from before (--cache-results)
  fault        "fault": the switch that acted ("down", "stall", "hang", "drop-after-rows",
               "refuse-logins"); once "down" is switched on, a line of no session with "ended":
               the connections it ended then
  disconnect   (nothing more)
"""

import json
import threading


class Log:
    def __init__(self, path):
        self.file = open(path, 'a', encoding='utf-8') if path else None
        self.lock = threading.Lock()

    def write(self, session, event, **fields):
        if not self.file:
            return
        line = json.dumps({'event': event, 'session': session, **fields}, ensure_ascii=False)
        with self.lock:
            self.file.write(line + '\n')
            self.file.flush()
