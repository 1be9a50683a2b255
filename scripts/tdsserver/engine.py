"""Runs the statements of the T-SQL subset on a session's SQLite database as SQL Server would:
each statement atomic, an error ending its statement or its batch as SQL Server's would. What
each kind of statement does is its own module's: queries, writes, schema and constraints."""

from . import errors, syntax
from .constraints import Constraints
from .options import Options
from .queries import Queries
from .schema import Schema
from .store import Store
from .types import SqlType
from .writes import Writes

# @@IDENTITY and SCOPE_IDENTITY() reach a statement as variables under names no client can
# declare, typed as SQL Server types them.
IDENTITY_TYPE = SqlType('numeric', 38)
IDENTITY_VARIABLES = {'@@identity': IDENTITY_TYPE, 'scope_identity()': IDENTITY_TYPE}

# Statements that change the schema, each run by the Schema method it names.
SCHEMA_CHANGES = {syntax.CreateTable: 'create_table', syntax.DropTable: 'drop_tables',
                  syntax.AddConstraint: 'add_constraint',
                  syntax.DropConstraint: 'drop_constraint',
                  syntax.RenameTable: 'rename_table'}


class Engine:
    def __init__(self, databases, session, database, text_size):
        self.store = Store(databases, session)
        self.constraints = Constraints(self.store)
        self.queries = Queries(self.store)
        self.writes = Writes(self.store, self.queries, self.constraints)
        self.schema = Schema(self.store, self.constraints)
        self.options = Options(text_size)
        # The last identity value an INSERT of the session took, whatever its scope.
        self.identity = None
        self.store.open(database)

    def close(self):
        self.store.close()

    def run(self, statements, variables, values, response):
        """Runs the statements one by one; an error ends its statement, or the whole batch
        when SQL Server's would. Each run is a scope of SCOPE_IDENTITY(), as each batch and
        each procedure is in SQL Server."""
        variables = dict(variables, **IDENTITY_VARIABLES)
        scope_identity = None
        for index, statement in enumerate(statements):
            more = index + 1 < len(statements)
            current = {**values, '@@identity': self.identity,
                       'scope_identity()': scope_identity}
            try:
                command, count = self.statement(statement, variables, current, response)
            except errors.SqlError as error:
                response.error(error)
                if error.terminated:
                    response.info(*errors.TERMINATED)
                response.done(statement_command(statement), None, error=True,
                              more=more and not error.aborts_batch)
                if error.aborts_batch:
                    return False
                continue
            if command == 'insert':
                scope_identity = self.identity = self.writes.taken_identity()
            response.done(command, None if self.options.nocount else count, error=False, more=more)
        return True

    def statement(self, statement, variables, values, response):
        if isinstance(statement, syntax.Select):
            return 'select', self.queries.select(statement, variables, values, response)
        if isinstance(statement, syntax.SetOption):
            self.options.set(statement, response)
            return '', None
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

    # USE.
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
