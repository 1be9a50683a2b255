#pragma once

// The database access component: Connection, Recordset, Command, Fields and Field, as the
// program uses them, over the ODBC driver manager.

#include <deque>
#include <memory>
#include <vector>

#include "ComPtr.h"
#include "Variant.h"

enum CursorTypeEnum
{
    adOpenKeyset = 1,
};

enum LockTypeEnum
{
    adLockOptimistic = 3,
};

enum CommandTypeEnum
{
    adCmdText = 1,
};

enum ObjectStateEnum
{
    adStateClosed = 0,
    adStateOpen = 1,
};

extern const CLSID CLSID_Connection;
extern const CLSID CLSID_Recordset;
extern const CLSID CLSID_Command;

// A statement's text with the values bound to its '?' parameters, in order.
struct BoundStatement
{
    _bstr_t text;
    std::vector<_variant_t> parameters;
};

class Connection : public IUnknown
{
public:
    Connection();

    void PutConnectionString(const _bstr_t& connectionString);
    _bstr_t GetConnectionString() const;
    // Seconds; 0 waits without limit.
    void PutConnectionTimeout(long seconds);
    long GetConnectionTimeout() const;
    void PutCommandTimeout(long seconds);
    long GetCommandTimeout() const;

    // Empty texts and options 0 use the connection string set before.
    void Open(const _bstr_t& connectionString, const _bstr_t& user, const _bstr_t& password,
              long options);
    long GetState() const;

    struct Impl;
    Impl& impl() const;

private:
    ~Connection() override;

    std::unique_ptr<Impl> m_impl;
};

class Recordset;

class Field
{
public:
    Field(const Recordset& recordset, long index);
    _variant_t GetValue() const;

private:
    const Recordset& m_recordset;
    long m_index;
};

class Fields
{
public:
    explicit Fields(const Recordset& recordset);
    Field* GetItem(long index);
    long GetCount() const;

private:
    const Recordset& m_recordset;
    std::deque<Field> m_items;
};

class Recordset : public IUnknown
{
public:
    Recordset();

    // Runs the statement. One that returns rows leaves the recordset open on its first row,
    // the rows read in blocks as the recordset reaches them (all of them once their count is
    // asked); one that returns none has taken effect and leaves it closed.
    void Open(const BoundStatement& source, Connection* activeConnection, CursorTypeEnum cursorType,
              LockTypeEnum lockType, long options);
    // Changes nothing on a recordset that is not open.
    void Close();
    long GetState() const;

    bool GetadoEOF() const;
    void MoveNext();
    long GetRecordCount() const;
    Fields* GetFields();

    struct Impl;
    Impl& impl() const;

private:
    ~Recordset() override;

    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<Fields> m_fields;
};

// Created by its ProgID and kept; the program runs nothing through it.
class Command : public IUnknown
{
public:
    Command();

private:
    ~Command() override;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

using _ConnectionPtr = _com_ptr_t<Connection>;
using _RecordsetPtr = _com_ptr_t<Recordset>;
using _CommandPtr = _com_ptr_t<Command>;
