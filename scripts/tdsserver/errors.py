"""SQL Server's errors as this server raises them: number, state, class and text as SQL Server
words them, and what SQL Server sends after each."""


class SqlError(Exception):
    def __init__(self, number, state, severity, text, terminated=False, aborts_batch=False):
        super().__init__(text)
        self.number = number
        self.state = state
        self.severity = severity
        self.text = text
        # SQL Server follows a statement it stopped with 3621, "The statement has been
        # terminated."; an error that stops the whole batch runs none of what follows.
        self.terminated = terminated
        self.aborts_batch = aborts_batch


TERMINATED = (3621, 0, 0, 'The statement has been terminated.')


def syntax(near):
    return SqlError(102, 1, 15, f"Incorrect syntax near '{near}'.", aborts_batch=True)


RENAME_CAUTION = (15477, 1, 10,
                  'Caution: Changing any part of an object name could break scripts and stored '
                  'procedures.')


def no_object_to_rename():
    return SqlError(15248, 11, 11, "Either the parameter @objname is ambiguous or the claimed "
                    "@objtype (object) is wrong.", aborts_batch=True)


def name_in_use(name):
    return SqlError(15335, 1, 11, f"Error: The new name '{name}' is already in use as a object "
                    f"name and would cause a duplicate that is not permitted.",
                    aborts_batch=True)


def invalid_object(name):
    return SqlError(208, 1, 16, f"Invalid object name '{name}'.", aborts_batch=True)


def column_given_twice(name):
    return SqlError(264, 1, 16, f"The column name '{name}' is specified more than once in the SET "
                    f"clause or column list of an INSERT. A column cannot be assigned more than "
                    f"one value in the same clause. Modify the clause to make sure that a column "
                    f"is updated only once. If this statement updates or inserts columns into a "
                    f"view, column aliasing can conceal the duplication in your code.",
                    aborts_batch=True)


def invalid_column(name):
    return SqlError(207, 1, 16, f"Invalid column name '{name}'.", aborts_batch=True)


def ambiguous_column(name):
    return SqlError(209, 1, 16, f"Ambiguous column name '{name}'.", aborts_batch=True)


def column_count():
    return SqlError(110, 1, 15, 'There are fewer columns in the INSERT statement than values '
                    'specified in the VALUES clause. The number of values in the VALUES clause '
                    'must match the number of columns specified in the INSERT statement.',
                    aborts_batch=True)


def insert_count():
    return SqlError(213, 1, 16, 'Column name or number of supplied values does not match '
                    'table definition.', aborts_batch=True)


def identity_insert(table):
    return SqlError(544, 1, 16, f"Cannot insert explicit value for identity column in table "
                    f"'{table}' when IDENTITY_INSERT is set to OFF.", terminated=True)


def identity_update(column):
    return SqlError(8102, 1, 16, f"Cannot update identity column '{column}'.",
                    aborts_batch=True)


def conflict(verb, kind, constraint, database, table, column):
    """547: a FOREIGN KEY, REFERENCE or CHECK constraint refused a statement."""
    where = f'The conflict occurred in database "{database}", table "dbo.{table}"'
    if column:
        where += f", column '{column}'"
    return SqlError(547, 0, 16, f'The {verb} statement conflicted with the {kind} constraint '
                    f'"{constraint}". {where}.', terminated=True)


def truncated(database, table, column, value):
    """2628, the wording that names the column, as SQL Server 2019 and later send it."""
    return SqlError(2628, 1, 16, f"String or binary data would be truncated in table "
                    f"'{database}.dbo.{table}', column '{column}'. Truncated value: "
                    f"'{value}'.", terminated=True)


def null_into(column, database, table, verb):
    return SqlError(515, 2, 16, f"Cannot insert the value NULL into column '{column}', table "
                    f"'{database}.dbo.{table}'; column does not allow nulls. {verb} fails.",
                    terminated=True)


def duplicate(kind, constraint, table, value):
    return SqlError(2627, 1, 14, f"Violation of {kind} constraint '{constraint}'. Cannot insert "
                    f"duplicate key in object 'dbo.{table}'. The duplicate key value is "
                    f"({value}).", terminated=True)


def conversion(value, type_name):
    return SqlError(245, 1, 16, f"Conversion failed when converting the nvarchar value "
                    f"'{value}' to data type {type_name}.", terminated=True)


def divide_by_zero():
    return SqlError(8134, 1, 16, 'Divide by zero error encountered.', terminated=True)


def object_exists(name):
    return SqlError(2714, 6, 16, f"There is already an object named '{name}' in the database.",
                    aborts_batch=True)


def cannot_drop_table(name):
    return SqlError(3701, 5, 11, f"Cannot drop the table '{name}', because it does not exist "
                    f"or you do not have permission.", aborts_batch=True)


def cannot_drop_constraint(name):
    return SqlError(3728, 1, 16, f"'{name}' is not a constraint.", aborts_batch=True)


def database_exists(name):
    return SqlError(1801, 3, 16, f"Database '{name}' already exists. Choose a different database "
                    f"name.", aborts_batch=True)


def cannot_drop_database(name):
    return SqlError(3701, 1, 11, f"Cannot drop the database '{name}', because it does not exist "
                    f"or you do not have permission.", aborts_batch=True)


def database_in_use(name):
    return SqlError(3702, 4, 16, f'Cannot drop database "{name}" because it is currently in '
                    f'use.', aborts_batch=True)


def no_database(name):
    return SqlError(911, 1, 16, f"Database '{name}' does not exist. Make sure that the name is "
                    f"entered correctly.", aborts_batch=True)


def undeclared(name):
    return SqlError(137, 2, 15, f'Must declare the scalar variable "{name}".', aborts_batch=True)


def no_handle(handle):
    return SqlError(8179, 1, 16, f'Could not find prepared statement with handle {handle}.',
                    aborts_batch=True)


def missing_parameter(procedure, name):
    return SqlError(201, 4, 16, f"Procedure or function '{procedure}' expects parameter "
                    f"'{name}', which was not supplied.", aborts_batch=True)


def no_procedure(name):
    return SqlError(2812, 62, 16, f"Could not find stored procedure '{name}'.",
                    aborts_batch=True)


def login_failed(user):
    return SqlError(18456, 1, 14, f"Login failed for user '{user}'.")


def unsupported_version(name):
    """This server's own refusal: SQL Server has no message of its own for it to copy."""
    return SqlError(50000, 1, 14, f'The login asked for TDS {name}, which this server does not '
                    f'speak: it speaks TDS 7.2, 7.3 and 7.4.')


def cannot_open_database(name):
    return SqlError(4060, 1, 11, f'Cannot open database "{name}" requested by the login. The '
                    f'login failed.')
