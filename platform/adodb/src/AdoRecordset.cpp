#include <limits>
#include <new>
#include <string>

#include <malloc.h>

#include "Ado.h"
#include "AdoConnectionImpl.h"
#include "AdoErrors.h"
#include "ResultReader.h"
#include "RowStore.h"
#include "StatementRunner.h"

namespace {

// Rows read from the driver at a time, as the component's cache: one block of them from a
// driver that fetches in blocks.
constexpr std::size_t kCacheRows = kRowsPerBlock;

struct ConnectionRelease
{
    void operator()(Connection* connection) const
    {
        connection->Release();
    }
};

} // namespace

struct Recordset::Impl
{
    std::shared_ptr<OdbcEnvironment> environment = OdbcEnvironment::Acquire();
    // The connection the result stands on and the result's rows not read yet; both go once
    // the last row has been read, the result first.
    std::unique_ptr<Connection, ConnectionRelease> connection;
    std::unique_ptr<ResultReader> reader;
    // The rows read, from the row numbered first on.
    RowStore rows;
    std::size_t first = 0;
    std::size_t current = 0;
    bool open = false;

    void readRows(std::size_t count);
    void readNextBlock();
    void readToEnd();
    void finishReading();
};

void Recordset::Impl::readRows(std::size_t count)
{
    try {
        if (reader->read(count, rows))
            finishReading();
    } catch (const std::bad_alloc&) {
        finishReading();
        rows.release();
        throw _com_error(E_OUTOFMEMORY);
    } catch (...) {
        finishReading();
        throw;
    }
}

void Recordset::Impl::readNextBlock()
{
    first = current;
    rows.reset(reader->columnCount());
    readRows(kCacheRows);
}

// The rest of the result, after the rows not yet visited.
void Recordset::Impl::readToEnd()
{
    RowStore unvisited;
    unvisited.reset(rows.columnCount());
    unvisited.copyRows(rows, current - first);
    rows.reset(unvisited.columnCount());
    rows.copyRows(unvisited, 0);
    first = current;
    readRows(std::numeric_limits<std::size_t>::max());
}

void Recordset::Impl::finishReading()
{
    const bool wholeResult = reader && connection->impl().transfer.wholeResults;
    const bool large = wholeResult && (first > 0 || rows.rowCount() > kCacheRows);
    reader.reset();
    connection.reset();
    // A driver that read the whole result as the statement ran has just freed its copy of it,
    // in many small pieces that the allocator would otherwise keep from the system. Giving
    // them back costs the next large result its page faults, so a driver that passes rows on
    // as they come, with little to give back, is spared it.
    if (large)
        malloc_trim(0);
}

Recordset::Recordset() : m_impl(std::make_unique<Impl>()), m_fields(std::make_unique<Fields>(*this))
{}

Recordset::~Recordset() = default;

Recordset::Impl& Recordset::impl() const
{
    return *m_impl;
}

void Recordset::Open(const BoundStatement& source, Connection* activeConnection,
                     CursorTypeEnum cursorType, LockTypeEnum lockType, long options)
{
    if (m_impl->open)
        throw _com_error(adErrObjectOpen);
    if (!activeConnection || cursorType != adOpenKeyset || lockType != adLockOptimistic ||
        options != adCmdText)
        throw _com_error(E_INVALIDARG, "Open takes a connection, a keyset cursor, optimistic "
                                       "locking and command text alone");
    const Connection::Impl& connection = activeConnection->impl();
    if (!connection.open)
        throw _com_error(adErrObjectClosed);

    Odbc::Handle statement = ExecuteBoundStatement(connection.connection.get(), source,
                                                   connection.commandTimeout, connection.transfer);
    if (!ResultReader::HasRows(statement))
        return;
    m_impl->reader = std::make_unique<ResultReader>(std::move(statement), connection.fetchMode,
                                                    connection.transfer);
    activeConnection->AddRef();
    m_impl->connection.reset(activeConnection);
    m_impl->current = 0;
    m_impl->readNextBlock();
    m_impl->open = true;
}

void Recordset::Close()
{
    if (!m_impl->open)
        return;
    m_impl->open = false;
    m_impl->finishReading();
    m_impl->rows.release();
}

long Recordset::GetState() const
{
    return m_impl->open ? adStateOpen : adStateClosed;
}

bool Recordset::GetadoEOF() const
{
    if (!m_impl->open)
        throw _com_error(adErrObjectClosed);
    return m_impl->current >= m_impl->first + m_impl->rows.rowCount();
}

void Recordset::MoveNext()
{
    if (GetadoEOF())
        throw _com_error(adErrNoCurrentRecord);
    ++m_impl->current;
    if (m_impl->reader && m_impl->current == m_impl->first + m_impl->rows.rowCount())
        m_impl->readNextBlock();
}

long Recordset::GetRecordCount() const
{
    if (!m_impl->open)
        throw _com_error(adErrObjectClosed);
    if (m_impl->reader)
        m_impl->readToEnd();
    return static_cast<long>(m_impl->first + m_impl->rows.rowCount());
}

Fields* Recordset::GetFields()
{
    if (!m_impl->open)
        throw _com_error(adErrObjectClosed);
    return m_fields.get();
}

Fields::Fields(const Recordset& recordset) : m_recordset(recordset) {}

Field* Fields::GetItem(long index)
{
    if (index < 0 || index >= GetCount())
        throw _com_error(E_INVALIDARG, "no column at position " + std::to_string(index) +
                                           " (from 0): the result has " +
                                           std::to_string(GetCount()) + " columns");
    while (static_cast<long>(m_items.size()) <= index)
        m_items.emplace_back(m_recordset, static_cast<long>(m_items.size()));
    return &m_items[static_cast<std::size_t>(index)];
}

long Fields::GetCount() const
{
    return m_recordset.impl().rows.columnCount();
}

Field::Field(const Recordset& recordset, long index) : m_recordset(recordset), m_index(index) {}

_variant_t Field::GetValue() const
{
    if (m_recordset.GetadoEOF())
        throw _com_error(adErrNoCurrentRecord);
    const Recordset::Impl& impl = m_recordset.impl();
    return impl.rows.value(impl.current - impl.first, static_cast<int>(m_index));
}
