"""CREATE TABLE, DROP TABLE and ALTER TABLE: the catalog and SQLite's tables changed
together, with SQL Server's errors for a definition it would refuse."""

from . import catalog as catalogs
from . import conversion, errors
from .catalog import quote


class Schema:
    def __init__(self, store, constraints):
        self.store = store
        self.constraints = constraints

    def create_table(self, node):
        name = node.name[-1]
        if self.store.catalog.find(node.name):
            raise errors.object_exists(name)
        table = catalogs.Table(name, [], [])
        for definition in node.columns:
            self.add_column(table, definition)
        for constraint in node.constraints:
            self.add_table_constraint(table, constraint)
        existing = self.store.catalog.constraint_names()
        for constraint in table.constraints:
            if constraint.name.lower() in existing:
                raise errors.object_exists(constraint.name)
            existing.add(constraint.name.lower())
            if constraint.kind == 'FOREIGN KEY':
                self.check_reference_target(table, constraint)
        self.store.execute(table.sqlite_ddl())
        self.store.catalog.save(table)

    def add_column(self, table, definition):
        if table.column(definition.name):
            raise errors.SqlError(2705, 3, 16, f"Column names in each table must be unique. "
                                  f"Column name '{definition.name}' in table '{table.name}' is "
                                  f"specified more than once.", aborts_batch=True)
        if definition.identity:
            if table.identity:
                raise errors.SqlError(2744, 2, 16, f"Multiple identity columns specified for "
                                      f"table '{table.name}'. Only one identity column per table "
                                      f"is allowed.", aborts_batch=True)
            if definition.type.name not in catalogs.INTEGER_TYPES or definition.nullable:
                raise errors.SqlError(2749, 2, 16, f"Identity column '{definition.name}' must be "
                                      f"of data type int, bigint, smallint, tinyint, or decimal "
                                      f"or numeric with a scale of 0, and constrained to be "
                                      f"nonnullable.", aborts_batch=True)
        keyed = any(c.kind == 'PRIMARY KEY' for c in definition.constraints)
        nullable = definition.nullable if definition.nullable is not None else not (
            keyed or definition.identity)
        column = catalogs.Column(definition.name, definition.type, nullable, definition.identity)
        table.columns.append(column)
        for constraint in definition.constraints:
            if constraint.kind == 'DEFAULT':
                column.default = (conversion.converted(constraint.default.value, column, table,
                                                       self.store.database),
                                  constraint.default.unicode)
            self.add_table_constraint(table, constraint, column.name)

    def add_table_constraint(self, table, node, column=None):
        columns = [column] if column else [self.table_column(table, c).name
                                           for c in node.columns]
        name = node.name or catalogs.generated_name(node.kind, table.name, column)
        ref_table, ref_columns = None, None
        if node.kind == 'FOREIGN KEY':
            ref_table, ref_columns = node.ref_table[-1], node.ref_columns
        if node.kind == 'PRIMARY KEY':
            if any(c.kind == 'PRIMARY KEY' for c in table.constraints):
                raise errors.SqlError(8110, 1, 16, f"Cannot add multiple PRIMARY KEY constraints "
                                      f"to table '{table.name}'.", aborts_batch=True)
            for key in columns:
                table.column(key).nullable = False
        constraint = catalogs.Constraint(name, node.kind, columns, ref_table, ref_columns,
                                         node.check)
        table.constraints.append(constraint)
        return constraint

    @staticmethod
    def table_column(table, name):
        column = table.column(name)
        if column is None:
            raise errors.SqlError(1911, 1, 16, f"Column name '{name}' does not exist in the "
                                  f"target table or view.", aborts_batch=True)
        return column

    def check_reference_target(self, table, constraint):
        """A FOREIGN KEY must name a table and its PRIMARY KEY or UNIQUE columns."""
        parent = table if constraint.ref_table.lower() == table.name.lower() else \
            self.store.catalog.find([constraint.ref_table])
        if parent is None:
            raise errors.SqlError(1767, 0, 16, f"Foreign key '{constraint.name}' references "
                                  f"invalid table '{constraint.ref_table}'.", aborts_batch=True)
        constraint.ref_table = parent.name
        keys = [k for k in parent.keys()]
        if constraint.ref_columns is None:
            primary = next((k for k in keys if k.kind == 'PRIMARY KEY'), None)
            constraint.ref_columns = list(primary.columns) if primary else []
        referenced = [parent.column(c) for c in constraint.ref_columns]
        wanted = {c.name.lower() for c in referenced if c}
        if None in referenced or len(referenced) != len(constraint.columns) or not any(
                {c.lower() for c in k.columns} == wanted for k in keys):
            raise errors.SqlError(1776, 0, 16, f"There are no primary or candidate keys in the "
                                  f"referenced table '{parent.name}' that match the referencing "
                                  f"column list in the foreign key '{constraint.name}'.",
                                  aborts_batch=True)
        constraint.ref_columns = [c.name for c in referenced]

    def drop_tables(self, node):
        for name in node.names:
            self.drop_table(name)

    def drop_table(self, name):
        table = self.store.catalog.find(name)
        if table is None:
            raise errors.cannot_drop_table('.'.join(name))
        others = [(child, c) for child, c in self.store.catalog.referencing(table)
                  if child.name != table.name]
        if others:
            raise errors.SqlError(3726, 1, 16, f"Could not drop object 'dbo.{table.name}' "
                                  f"because it is referenced by a FOREIGN KEY constraint.",
                                  aborts_batch=True)
        self.store.execute(f'DROP TABLE {quote(table.name)}')
        self.store.catalog.remove(table)

    def rename_table(self, node):
        """The table under its new name; the references to it follow, as SQL Server's keep to
        the object whatever it is called."""
        table = self.store.catalog.find([node.old])
        if table is None:
            raise errors.no_object_to_rename()
        if self.store.catalog.find([node.new]) is not None:
            raise errors.name_in_use(node.new)
        self.store.execute(f'ALTER TABLE {quote(table.name)} RENAME TO {quote(node.new)}')
        old = table.name
        self.store.catalog.remove(table)
        table.name = node.new
        for constraint in table.constraints:
            if constraint.kind == 'FOREIGN KEY' and constraint.ref_table.lower() == old.lower():
                constraint.ref_table = node.new
        self.store.catalog.save(table)
        for child in self.store.catalog.tables():
            changed = False
            for constraint in child.constraints:
                if constraint.kind == 'FOREIGN KEY' and constraint.ref_table.lower() == \
                        old.lower():
                    constraint.ref_table = node.new
                    changed = True
            if changed:
                self.store.catalog.save(child)

    def add_constraint(self, node):
        table = self.store.catalog.table(node.table)
        constraint = self.add_table_constraint(table, node.constraint)
        if constraint.name.lower() in self.store.catalog.constraint_names():
            raise errors.object_exists(constraint.name)
        if constraint.kind == 'FOREIGN KEY':
            self.check_reference_target(table, constraint)
            self.constraints.check_foreign_key(table, constraint, 'ALTER TABLE',
                                               only_affected=False)
        elif constraint.kind == 'CHECK':
            self.constraints.check_condition(table, constraint, 'ALTER TABLE',
                                             only_affected=False)
        else:
            self.constraints.check_unique(table, constraint, verb='ALTER TABLE')
        self.store.catalog.save(table)

    def drop_constraint(self, node):
        table = self.store.catalog.table(node.table)
        lowered = node.name.lower()
        constraint = next((c for c in table.constraints if c.name.lower() == lowered), None)
        if constraint is None:
            raise errors.cannot_drop_constraint(node.name)
        for child, reference in self.store.catalog.referencing(table):
            if constraint.kind in ('PRIMARY KEY', 'UNIQUE') and [
                    c.lower() for c in reference.ref_columns] == [
                    c.lower() for c in constraint.columns]:
                raise errors.SqlError(3725, 0, 16, f"The constraint '{constraint.name}' is being "
                                      f"referenced by table '{child.name}', foreign key "
                                      f"constraint '{reference.name}'.", aborts_batch=True)
        if constraint.kind == 'DEFAULT':
            table.column(constraint.columns[0]).default = None
        table.constraints.remove(constraint)
        self.store.catalog.save(table)
