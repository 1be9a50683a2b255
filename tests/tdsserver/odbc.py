"""A bare ODBC client on unixODBC through ctypes: just what the server's tests need to drive
FreeTDS's ODBC driver as a program would."""

import ctypes

SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT = 1, 2, 3
SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, SQL_NEED_DATA = 0, 1, 100, 99
SQL_ATTR_ODBC_VERSION, SQL_OV_ODBC3 = 200, 3
SQL_ATTR_QUERY_TIMEOUT = 0
SQL_ATTR_LOGIN_TIMEOUT = 103
SQL_DRIVER_NOPROMPT = 0
SQL_NTS = -3
SQL_NULL_DATA = -1
SQL_PARAM_INPUT = 1
SQL_C_WCHAR, SQL_C_LONG, SQL_C_DOUBLE, SQL_C_SBIGINT = -8, 4, 8, -25
SQL_WVARCHAR, SQL_WLONGVARCHAR, SQL_INTEGER, SQL_DOUBLE = -9, -10, 4, 8
SQL_NO_TOTAL = -4

odbc = ctypes.CDLL('libodbc.so.2')
Handle = ctypes.c_void_p
Len = ctypes.c_long


class OdbcError(Exception):
    def __init__(self, records):
        super().__init__('; '.join(f'[{s}] ({n}) {m}' for s, n, m in records))
        self.records = records
        self.sqlstate = records[0][0] if records else None
        self.native = records[0][1] if records else None


def diagnostics(kind, handle):
    records = []
    for number in range(1, 20):
        state_bytes = (ctypes.c_uint16 * 6)()
        native = ctypes.c_int()
        text = (ctypes.c_uint16 * 1024)()
        length = ctypes.c_short()
        rc = odbc.SQLGetDiagRecW(ctypes.c_short(kind), handle, ctypes.c_short(number),
                                 state_bytes, ctypes.byref(native), text, ctypes.c_short(1024),
                                 ctypes.byref(length))
        if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO):
            break
        records.append((utf16_text(state_bytes, 5), native.value,
                        utf16_text(text, length.value)))
    return records


def utf16_text(array, units):
    return bytes(array)[:2 * units].decode('utf-16-le', 'surrogatepass')


def wide(text):
    data = text.encode('utf-16-le', 'surrogatepass') + b'\0\0'
    return ctypes.create_string_buffer(data, len(data))


def check(rc, kind, handle):
    if rc not in (SQL_SUCCESS, SQL_SUCCESS_WITH_INFO, SQL_NO_DATA):
        raise OdbcError(diagnostics(kind, handle))
    return rc


class Connection:
    def __init__(self, connection_string, login_timeout=10):
        self.env = Handle()
        odbc.SQLAllocHandle(SQL_HANDLE_ENV, None, ctypes.byref(self.env))
        odbc.SQLSetEnvAttr(self.env, SQL_ATTR_ODBC_VERSION, Handle(SQL_OV_ODBC3), 0)
        self.dbc = Handle()
        odbc.SQLAllocHandle(SQL_HANDLE_DBC, self.env, ctypes.byref(self.dbc))
        odbc.SQLSetConnectAttrW(self.dbc, SQL_ATTR_LOGIN_TIMEOUT, Handle(login_timeout), 0)
        out = (ctypes.c_uint16 * 1024)()
        length = ctypes.c_short()
        rc = odbc.SQLDriverConnectW(self.dbc, None, wide(connection_string), SQL_NTS, out,
                                    1024, ctypes.byref(length), SQL_DRIVER_NOPROMPT)
        try:
            check(rc, SQL_HANDLE_DBC, self.dbc)
        except OdbcError:
            self.free()
            raise

    def free(self):
        odbc.SQLFreeHandle(SQL_HANDLE_DBC, self.dbc)
        odbc.SQLFreeHandle(SQL_HANDLE_ENV, self.env)

    def close(self):
        odbc.SQLDisconnect(self.dbc)
        self.free()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def statement(self):
        return Statement(self)

    def execute(self, sql, *values, timeout=None, prepared=False):
        """Runs sql with the values bound (texts, ints, floats, None) as the program does,
        by SQLExecDirect, or by SQLPrepare and SQLExecute; returns (rows of each result, row
        count of each statement without a result)."""
        statement = Statement(self)
        try:
            if timeout is not None:
                statement.set_timeout(timeout)
            statement.bind(values)
            if prepared:
                statement.prepare(sql)
                statement.run()
            else:
                statement.direct(sql)
            return statement.all_rows()
        finally:
            statement.free()


class Statement:
    def __init__(self, connection):
        self.handle = Handle()
        check(odbc.SQLAllocHandle(SQL_HANDLE_STMT, connection.dbc, ctypes.byref(self.handle)),
              SQL_HANDLE_DBC, connection.dbc)
        self.kept = []

    def check(self, rc):
        return check(rc, SQL_HANDLE_STMT, self.handle)

    def set_timeout(self, seconds):
        self.check(odbc.SQLSetStmtAttrW(self.handle, SQL_ATTR_QUERY_TIMEOUT, Handle(seconds), 0))

    def bind(self, values):
        for number, value in enumerate(values, start=1):
            self.bind_one(number, value)

    def bind_one(self, number, value):
        indicator = Len()
        if isinstance(value, str) or value is None:
            data = (value or '').encode('utf-16-le', 'surrogatepass')
            units = max(len(data) // 2, 1)
            buffer = ctypes.create_string_buffer(data + b'\0\0', len(data) + 2)
            indicator.value = SQL_NULL_DATA if value is None else len(data)
            sql_type = SQL_WLONGVARCHAR if units > 4000 else SQL_WVARCHAR
            rc = odbc.SQLBindParameter(self.handle, ctypes.c_ushort(number), SQL_PARAM_INPUT,
                                       SQL_C_WCHAR, sql_type, ctypes.c_ulong(units), 0, buffer,
                                       Len(len(data) + 2), ctypes.byref(indicator))
        elif isinstance(value, float):
            buffer = ctypes.c_double(value)
            rc = odbc.SQLBindParameter(self.handle, ctypes.c_ushort(number), SQL_PARAM_INPUT,
                                       SQL_C_DOUBLE, SQL_DOUBLE, ctypes.c_ulong(15), 0,
                                       ctypes.byref(buffer), Len(8), ctypes.byref(indicator))
        else:
            buffer = ctypes.c_int(value)
            rc = odbc.SQLBindParameter(self.handle, ctypes.c_ushort(number), SQL_PARAM_INPUT,
                                       SQL_C_LONG, SQL_INTEGER, ctypes.c_ulong(10), 0,
                                       ctypes.byref(buffer), Len(4), ctypes.byref(indicator))
        self.kept += [buffer, indicator]
        self.check(rc)

    def prepare(self, sql):
        self.check(odbc.SQLPrepareW(self.handle, wide(sql), SQL_NTS))

    def run(self):
        return self.check(odbc.SQLExecute(self.handle))

    def direct(self, sql):
        return self.check(odbc.SQLExecDirectW(self.handle, wide(sql), SQL_NTS))

    def columns(self):
        count = ctypes.c_short()
        self.check(odbc.SQLNumResultCols(self.handle, ctypes.byref(count)))
        return count.value

    def row_count(self):
        count = Len()
        self.check(odbc.SQLRowCount(self.handle, ctypes.byref(count)))
        return count.value

    def fetch(self):
        return self.check(odbc.SQLFetch(self.handle)) != SQL_NO_DATA

    def text(self, column):
        """A column of the current row as text (None for NULL), read in pieces."""
        parts = []
        while True:
            buffer = ctypes.create_string_buffer(65536)
            indicator = Len()
            rc = self.check(odbc.SQLGetData(self.handle, ctypes.c_ushort(column), SQL_C_WCHAR,
                                            buffer, Len(65536), ctypes.byref(indicator)))
            if rc == SQL_NO_DATA:
                break
            if indicator.value == SQL_NULL_DATA:
                return None
            if rc == SQL_SUCCESS_WITH_INFO and (indicator.value == SQL_NO_TOTAL
                                                or indicator.value > 65534):
                parts.append(buffer.raw[:65534])
                continue
            parts.append(buffer.raw[:indicator.value])
            break
        return b''.join(parts).decode('utf-16-le', 'surrogatepass')

    def rows(self):
        count = self.columns()
        found = []
        while self.fetch():
            found.append(tuple(self.text(c) for c in range(1, count + 1)))
        return found

    def more_results(self):
        return self.check(odbc.SQLMoreResults(self.handle)) != SQL_NO_DATA

    def all_rows(self):
        results, counts = [], []
        while True:
            if self.columns():
                results.append(self.rows())
            else:
                counts.append(self.row_count())
            if not self.more_results():
                return results, counts

    def free(self):
        odbc.SQLFreeHandle(SQL_HANDLE_STMT, self.handle)
