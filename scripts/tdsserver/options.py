"""A session's SET options: those that change what the server sends (TEXTSIZE, NOCOUNT,
LANGUAGE), those kept only to be answered as SQL Server answers them (DATEFIRST, DATEFORMAT,
the isolation level: this server has no date types, and runs each statement alone), and those
whose only value here is SQL Server's value for a client session."""

from . import errors, tokens

DEFAULT_TEXT_SIZE = 4096
UNLIMITED = None
LANGUAGE = 'us_english'
# Options whose only value here is SQL Server's value for an ODBC session; another value would
# be a behaviour this server does not have.
FIXED = {'ANSI_NULLS': 'ON', 'ANSI_WARNINGS': 'ON', 'ANSI_PADDING': 'ON',
         'ANSI_NULL_DFLT_ON': 'ON', 'CONCAT_NULL_YIELDS_NULL': 'ON', 'QUOTED_IDENTIFIER': 'ON',
         'ARITHABORT': 'ON', 'NUMERIC_ROUNDABORT': 'OFF', 'XACT_ABORT': 'OFF',
         'IMPLICIT_TRANSACTIONS': 'OFF', 'CURSOR_CLOSE_ON_COMMIT': 'OFF'}
# The values SQL Server takes for the options kept only to be answered.
KEPT = {'DATEFIRST': {'1', '2', '3', '4', '5', '6', '7'},
        'DATEFORMAT': {'MDY', 'DMY', 'YMD', 'YDM', 'MYD', 'DYM'},
        'TRANSACTION ISOLATION LEVEL': {'READ UNCOMMITTED', 'READ COMMITTED', 'REPEATABLE READ',
                                        'SERIALIZABLE'}}


class Options:
    def __init__(self, text_size):
        self.text_size = text_size
        self.nocount = False
        self.kept = {'DATEFIRST': '7', 'DATEFORMAT': 'MDY',
                     'TRANSACTION ISOLATION LEVEL': 'READ COMMITTED'}

    def set(self, statement, response):
        option, value = statement.option, statement.value
        shown = str(value.value).upper()
        if option == 'TEXTSIZE' and value.kind == 'integer':
            self.text_size = (DEFAULT_TEXT_SIZE if value.value == 0 else
                              UNLIMITED if value.value < 0 else value.value)
            shown = value.value
        elif option == 'NOCOUNT' and shown in ('ON', 'OFF'):
            self.nocount = shown == 'ON'
        elif option == 'LANGUAGE' and shown == LANGUAGE.upper():
            # As at the login: the language named again, and the message that says so.
            response.add(tokens.envchange(tokens.ENV_LANGUAGE, LANGUAGE, LANGUAGE))
            response.info(5703, 1, 0, f'Changed language setting to {LANGUAGE}.')
            shown = LANGUAGE
        elif shown in KEPT.get(option, ()):
            self.kept[option] = shown
        elif FIXED.get(option) != shown:
            raise errors.syntax(value.text)
        response.option_set(option.lower(), shown)
