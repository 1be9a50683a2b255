"""Runs the statements of the T-SQL subset on a session's SQLite database as SQL Server would:
each statement atomic, an error ending its statement or its batch as SQL Server's would. What
each kind of statement does is its own module's: queries, writes, schema and constraints."""

from . import errors, syntax
from .constraints import Constraints
from .queries import Queries
from .schema import Schema
from .store import Store
from .writes import Writes

DEFAULT_TEXT_SIZE = 4096
UNLIMITED = None
# SET options whose only value here is SQL Server's value for an ODBC session; another value
# would be a behaviour this server does not have.
FIXED_OPTIONS = {'ANSI_NULLS': 'ON', 'ANSI_WARNINGS': 'ON', 'ANSI_PADDING': 'ON',
                 'ANSI_NULL_DFLT_ON': 'ON', 'CONCAT_NULL_YIELDS_NULL': 'ON',
                 'QUOTED_IDENTIFIER': 'ON', 'ARITHABORT': 'ON', 'XACT_ABORT': 'OFF',
                 'IMPLICIT_TRANSACTIONS': 'OFF', 'CURSOR_CLOSE_ON_COMMIT': 'OFF'}
# Statements that change the schema, each run by the Schema method it names.
SCHEMA_CHANGES = {syntax.CreateTable: 'create_table', syntax.DropTable: 'drop_tables',
                  syntax.AddConstraint: 'add_constraint',
                  syntax.DropConstraint: 'drop_constraint',
                  syntax.RenameTable: 'rename_table'}


class Engine:
    def __init__(self, databases, session, database, odbc_text_size):
        self.store = Store(databases, session)
        self.constraints = Constraints(self.store)
        self.queries = Queries(self.store)
        self.writes = Writes(self.store, self.queries, self.constraints)
        self.schema = Schema(self.store, self.constraints)
        self.text_size = odbc_text_size
        self.nocount = False
        self.store.open(database)

    def close(self):
        self.store.close()

    def run(self, statements, variables, values, response):
        """Runs the statements one by one; an error ends its statement, or the whole batch
        when SQL Server's would."""
        for index, statement in enumerate(statements):
            more = index + 1 < len(statements)
            try:
                command, count = self.statement(statement, variables, values, response)
            except errors.SqlError as error:
                response.error(error)
                if error.terminated:
                    response.info(*errors.TERMINATED)
                response.done(statement_command(statement), None, error=True,
                              more=more and not error.aborts_batch)
                if error.aborts_batch:
                    return False
                continue
            response.done(command, None if self.nocount else count, error=False, more=more)
        return True

    def statement(self, statement, variables, values, response):
        if isinstance(statement, syntax.Select):
            return 'select', self.queries.select(statement, variables, values, response)
        if isinstance(statement, syntax.SetOption):
            return self.set_option(statement, response), None
        if isinstance(statement, syntax.Use):
            return self.use(statement.name, response), None
        if isinstance(statement, syntax.CreateDatabase):
            self.store.databases.create(statement.name)
            return '', None
        if isinstance(statement, syntax.DropDatabase):
            self.store.databases.drop(statement.name)
            return '', None
        if isinstance(statement, syntax.RenameTable):
            self.atomic(statement, variables, values)
            response.info(*errors.RENAME_CAUTION)
            return '', None
        return self.atomic(statement, variables, values)

    def atomic(self, statement, variables, values):
        """A statement that writes, in a transaction of its own: all of it or nothing."""
        connection = self.store.connection
        connection.execute('BEGIN IMMEDIATE')
        self.writes.burned = None
        try:
            result = self.write(statement, variables, values)
        except BaseException:
            connection.execute('ROLLBACK')
            self.writes.keep_burned_identity()
            raise
        connection.execute('COMMIT')
        return result

    def write(self, statement, variables, values):
        if isinstance(statement, syntax.Insert):
            return 'insert', self.writes.insert(statement, variables, values)
        if isinstance(statement, syntax.Update):
            return 'update', self.writes.update(statement, variables, values)
        if isinstance(statement, syntax.Delete):
            return 'delete', self.writes.delete(statement, variables, values)
        getattr(self.schema, SCHEMA_CHANGES[type(statement)])(statement)
        return '', None

    # SET and USE.
    def set_option(self, statement, response):
        option, value = statement.option, statement.value
        if option == 'TEXTSIZE' and value.kind == 'integer':
            self.text_size = (DEFAULT_TEXT_SIZE if value.value == 0 else
                              UNLIMITED if value.value < 0 else value.value)
        elif option == 'NOCOUNT' and value.kind == 'name':
            self.nocount = value.value.upper() == 'ON'
        elif FIXED_OPTIONS.get(option) != str(value.value).upper():
            raise errors.syntax(value.text)
        response.option_set(option.lower(), value.value if value.kind == 'integer'
                            else value.value.upper())
        return ''

    def use(self, name, response):
        found = self.store.databases.find(name)
        if not found:
            raise errors.no_database(name)
        old = self.store.database
        self.store.open(found)
        response.database_changed(found, old, state=1)
        return ''


def statement_command(statement):
    return {syntax.Select: 'select', syntax.Insert: 'insert', syntax.Update: 'update',
            syntax.Delete: 'delete'}.get(type(statement), '')
