"""A database made before the server listens, from T-SQL scripts, for a demonstration that needs
its catalogue in place before a client comes: the scripts' batches (split at lines "GO", as
SQL Server's tools split them) run as a client's batches would, and the first error stops the
start. A database that exists already is left as it is, with what was stored in it."""

from . import engine, errors, options, parser


class SeedError(Exception):
    pass


class ScriptResponse:
    """Takes the answer to a script's batch: nothing of it goes anywhere but an error."""

    def add(self, data):
        pass

    def log(self, event, **fields):
        pass

    def error(self, error):
        raise SeedError(f'error {error.number}: {error.text}')

    def info(self, number, state, severity, text):
        pass

    def done(self, command, count, error, more):
        pass

    def database_changed(self, new, old, state):
        pass

    def option_set(self, option, value):
        pass

    def result(self, columns, rows):
        return sum(1 for _ in rows)


def batches(text):
    batch = []
    for line in text.splitlines():
        if line.strip().upper() == 'GO':
            yield '\n'.join(batch)
            batch = []
        else:
            batch.append(line)
    yield '\n'.join(batch)


def run_scripts(runner, scripts):
    for path in scripts:
        try:
            with open(path, encoding='utf-8') as script:
                text = script.read()
        except OSError as error:
            raise SeedError(f'{path}: {error.strerror}') from None
        for batch in batches(text):
            try:
                statements = parser.parse_batch(batch)
                runner.run(statements, {}, {}, ScriptResponse())
            except errors.SqlError as error:
                raise SeedError(f'{path}: error {error.number}: {error.text}') from None
            except SeedError as error:
                raise SeedError(f'{path}: {error}') from None


def seed(databases, name, scripts):
    """Made whole or not at all: a script that fails takes the new database with it."""
    if databases.find(name):
        return
    databases.create(name)
    runner = engine.Engine(databases, 0, databases.find(name), options.UNLIMITED)
    try:
        run_scripts(runner, scripts)
    except SeedError:
        runner.close()
        databases.drop(name)
        raise
    runner.close()
