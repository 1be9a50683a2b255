"""SELECT: translated to SQLite's SQL, run, and its rows sent typed as SQL Server types
them."""

from . import errors, syntax, tokens
from .catalog import quote
from .translate import Source, Translator


class Queries:
    def __init__(self, store):
        self.store = store

    def sources(self, select):
        if select.table is None:
            return []
        sources = [Source(self.store.catalog.table(select.table.name), select.table.alias)]
        for join in select.joins:
            sources.append(Source(self.store.catalog.table(join.table.name), join.table.alias,
                                  outer=join.kind == 'LEFT'))
        aliases = [s.alias.lower() for s in sources]
        for alias in aliases:
            if aliases.count(alias) > 1:
                raise errors.SqlError(1013, 1, 16, f"The objects \"{alias}\" and \"{alias}\" in "
                                      f"the FROM clause have the same exposed names. Use "
                                      f"correlation names to distinguish them.",
                                      aborts_batch=True)
        return sources

    def translate_select(self, select, variables):
        """(SQLite text, result columns, translator) for a SELECT."""
        sources = self.sources(select)
        translator = Translator(sources, variables)
        outputs = []
        for item, alias in select.items:
            if isinstance(item, syntax.Star):
                outputs.extend(self.star(item, sources, translator))
            else:
                typed = translator.value(item)
                outputs.append((alias if alias is not None else
                                typed.column.name if typed.column else '', typed))
        # Only the select list and ORDER BY must not mix aggregates with bare columns.
        listed_columns = list(translator.bare_columns)
        joins = []
        for source, join in zip(sources[1:], select.joins):
            joined = f'{quote(source.table.name)} AS {quote(source.alias)}'
            if join.kind == 'CROSS':
                joins.append(f' CROSS JOIN {joined}')
                continue
            condition = translator.condition(join.condition)
            joins.append(f' {"LEFT" if join.kind == "LEFT" else "INNER"} JOIN {joined} '
                         f'ON {condition}')
        where = ''
        if select.where is not None:
            before = translator.aggregates
            where = ' WHERE ' + translator.condition(select.where)
            if translator.aggregates != before:
                raise errors.SqlError(147, 1, 15, 'An aggregate may not appear in the WHERE '
                                      'clause unless it is in a subquery contained in a HAVING '
                                      'clause or a select list, and the column being aggregated '
                                      'is an outer reference.', aborts_batch=True)
        ordering_start = len(translator.bare_columns)
        order = self.order_by(select, outputs, translator)
        bare = listed_columns + translator.bare_columns[ordering_start:]
        if translator.aggregates and bare:
            raise errors.SqlError(8120, 1, 16, f"Column '{bare[0]}' is invalid "
                                  f"in the select list because it is not contained in either "
                                  f"an aggregate function or the GROUP BY clause.",
                                  aborts_batch=True)
        limit = ''
        if select.top is not None:
            limit = ' LIMIT ' + translator.value(select.top).sql
        listed = ', '.join(self.output_sql(typed, select.distinct) for _, typed in outputs)
        source = ''
        if sources:
            first = sources[0]
            source = f' FROM {quote(first.table.name)} AS {quote(first.alias)}' + ''.join(joins)
        sql = (f"SELECT {'DISTINCT ' if select.distinct else ''}{listed}{source}{where}"
               f"{order}{limit}")
        columns = [(name, typed.type, typed.nullable, self.column_flags(typed))
                   for name, typed in outputs]
        return sql, columns, translator

    @staticmethod
    def output_sql(typed, distinct):
        # DISTINCT sets texts apart under the server's collation, not SQLite's.
        return typed.sql + (' COLLATE TSQL' if distinct and typed.type.is_text else '')

    @staticmethod
    def column_flags(typed):
        if typed.column is None:
            return 0
        return tokens.UPDATABLE | (tokens.IDENTITY if typed.column.identity else 0)

    @staticmethod
    def star(item, sources, translator):
        chosen = sources
        if item.qualifier is not None:
            chosen = [s for s in sources if s.alias.lower() == item.qualifier.lower()]
            if not chosen:
                raise errors.SqlError(4104, 1, 16, f'The multi-part identifier '
                                      f'"{item.qualifier}" could not be bound.',
                                      aborts_batch=True)
        if not chosen:
            raise errors.SqlError(263, 1, 16, 'Must specify table to select from.',
                                  aborts_batch=True)
        return [(column.name, translator.column(syntax.Column(item.token, source.alias,
                                                              column.name)))
                for source in chosen for column in source.table.columns]

    @staticmethod
    def order_by(select, outputs, translator):
        if not select.order:
            return ''
        aliases = {name.lower(): typed for name, typed in outputs if name}
        parts = []
        for expression, descending in select.order:
            if (isinstance(expression, syntax.Column) and expression.qualifier is None
                    and expression.name.lower() in aliases):
                typed = aliases[expression.name.lower()]
            elif isinstance(expression, syntax.Literal) and isinstance(expression.value, int):
                if not 1 <= expression.value <= len(outputs):
                    raise errors.SqlError(108, 1, 15, f'The ORDER BY position number '
                                          f'{expression.value} is out of range of the number '
                                          f'of items in the select list.', aborts_batch=True)
                typed = outputs[expression.value - 1][1]
            else:
                typed = translator.value(expression)
            parts.append(translator.ordering(typed) + (' DESC' if descending else ''))
        return ' ORDER BY ' + ', '.join(parts)

    def select(self, select, variables, values, response):
        sql, columns, translator = self.translate_select(select, variables)
        cursor = self.store.execute(sql, bound(translator, values))
        return response.result(columns, self.store.rows(cursor))


def bound(translator, values):
    """The values of the variables a translated statement names, by their SQLite names."""
    return {key: values.get(name) for name, key in translator.bound.items()}
