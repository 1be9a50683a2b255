#pragma once

#include <cstddef>
#include <string>

// The texts of a floor's bound columns: wide, as the component reads them from most drivers,
// or UTF-8, as it reads them from the drivers that hand UTF-8 over unchanged.
enum class FloorTexts
{
    Wide,
    Utf8
};

// The floors: a query run through ODBC directly on a connection of its own, with the driver
// settings the component uses, every value of every row read and nothing kept.
class BareOdbcLoop
{
public:
    explicit BareOdbcLoop(const std::string& connectionString);
    ~BareOdbcLoop();

    // The connection string as given to the driver, with the driver settings the component
    // adds.
    const std::string& connectionString() const;
    // Whether there are UTF-8 floors: where the component reads this driver's texts as UTF-8,
    // which its tests prove byte for byte, and where the driver reads texts with SQLGetData
    // alone (FreeTDS), whose UTF-8 holds a text unchanged unless it has a lone surrogate,
    // which the sample's texts have not.
    bool readsUtf8() const;
    // Reads with the columns bound to buffers of the component's sizes (numbers as numbers,
    // texts as given), a block of rows per fetch or one, and SQLGetData only for a text
    // longer than its buffer. Where the driver does not allow SQLGetData on bound columns,
    // wide texts are read with SQLGetData alone, and UTF-8 ones bound all the same: each of
    // the sample's texts fits its buffer. Returns the units of text read.
    std::size_t runBound(const std::string& query, FloorTexts texts, bool blocks);
    // Reads every value as wide text with SQLGetData. Returns the characters read.
    std::size_t runGetData(const std::string& query);

private:
    void* execute(const std::string& query);

    std::string m_connectionString;
    void* m_environment = nullptr;
    void* m_connection = nullptr;
    bool m_bindable = false;
    bool m_utf8 = false;
    bool m_getDataInBlocks = false;
};
