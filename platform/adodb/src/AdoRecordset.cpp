#include <new>

#include "Ado.h"
#include "AdoConnectionImpl.h"
#include "AdoErrors.h"
#include "ResultReader.h"
#include "RowStore.h"
#include "StatementRunner.h"

struct Recordset::Impl
{
    std::shared_ptr<OdbcEnvironment> environment = OdbcEnvironment::Acquire();
    RowStore rows;
    std::size_t current = 0;
    bool open = false;
};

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
        throw _com_error(E_INVALIDARG);
    const Connection::Impl& connection = activeConnection->impl();
    if (!connection.open)
        throw _com_error(adErrObjectClosed);

    Odbc::Handle statement =
        ExecuteBoundStatement(connection.connection.get(), source, connection.commandTimeout);
    bool hasRows = false;
    try {
        hasRows = ReadAllRows(statement, connection.fetchMode, m_impl->rows);
    } catch (const std::bad_alloc&) {
        m_impl->rows.reset(0);
        throw _com_error(E_OUTOFMEMORY);
    }
    if (!hasRows)
        return;
    m_impl->current = 0;
    m_impl->open = true;
}

void Recordset::Close()
{
    if (!m_impl->open)
        return;
    m_impl->open = false;
    m_impl->rows.reset(0);
}

long Recordset::GetState() const
{
    return m_impl->open ? adStateOpen : adStateClosed;
}

bool Recordset::GetadoEOF() const
{
    if (!m_impl->open)
        throw _com_error(adErrObjectClosed);
    return m_impl->current >= m_impl->rows.rowCount();
}

void Recordset::MoveNext()
{
    if (GetadoEOF())
        throw _com_error(adErrNoCurrentRecord);
    ++m_impl->current;
}

long Recordset::GetRecordCount() const
{
    if (!m_impl->open)
        throw _com_error(adErrObjectClosed);
    return static_cast<long>(m_impl->rows.rowCount());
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
        throw _com_error(E_INVALIDARG);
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
    return impl.rows.value(impl.current, static_cast<int>(m_index));
}
