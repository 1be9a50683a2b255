#include "DriverQuirks.h"

#include <strings.h>

#include "CodePage.h"
#include "ConnectionAttributes.h"

namespace {

constexpr const char* kFreeTdsLibrary = "libtdsodbc";
constexpr const char* kSqliteLibrary = "libsqlite3odbc";
constexpr const char* kPostgreSqlLibrary = "psqlodbc";
constexpr const char* kDefaultPort = "1433";
constexpr const char* kTdsVersion = "7.3";

std::string narrow(const SQLWCHAR* text, SQLSMALLINT chars)
{
    return WideToMultiByte(std::u16string(reinterpret_cast<const char16_t*>(text), chars));
}

// The library registered for the driver name, from the driver manager's list of drivers.
std::string driverLibrary(SQLHENV environment, const std::string& driverName)
{
    SQLWCHAR description[256];
    SQLWCHAR attributes[4096];
    SQLSMALLINT descriptionLength = 0;
    SQLSMALLINT attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(
        Odbc::Check(SQLDriversW(environment, direction, description,
                                SQLSMALLINT(std::size(description)), &descriptionLength, attributes,
                                SQLSMALLINT(std::size(attributes)), &attributesLength),
                    SQL_HANDLE_ENV, environment))) {
        direction = SQL_FETCH_NEXT;
        if (strcasecmp(narrow(description, descriptionLength).c_str(), driverName.c_str()) != 0)
            continue;
        // The attributes come as "key=value" texts, each ended by a null character.
        const std::string list = narrow(attributes, attributesLength);
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = list.find('\0', start);
            const std::string entry = list.substr(start, end - start);
            if (strncasecmp(entry.c_str(), "Driver=", 7) == 0)
                return entry.substr(7);
            start = end == std::string::npos ? list.size() : end + 1;
        }
        return {};
    }
    return {};
}

// The driver's library: the driver may be named by its registered name or by its path.
std::string libraryOf(SQLHENV environment, const std::string& driver)
{
    return driver.find('/') != std::string::npos ? driver : driverLibrary(environment, driver);
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

void addUnlessSet(std::string& text, const std::vector<ConnectionAttribute>& attributes,
                  const char* key, const char* value)
{
    if (!FindConnectionAttribute(attributes, key))
        text += std::string(";") + key + "=" + value;
}

} // namespace

std::string AdjustConnectionStringForDriver(SQLHENV environment, const std::string& text)
{
    const auto attributes = ParseConnectionAttributes(text);
    const auto driver = FindConnectionAttribute(attributes, "driver");
    if (!driver)
        return text;
    const std::string library = libraryOf(environment, *driver);
    std::string adjusted = text;
    if (contains(library, kFreeTdsLibrary)) {
        const std::string server = FindConnectionAttribute(attributes, "server").value_or("");
        if (server.find_first_of(",\\") == std::string::npos)
            addUnlessSet(adjusted, attributes, "Port", kDefaultPort);
        addUnlessSet(adjusted, attributes, "TDS_Version", kTdsVersion);
    } else if (contains(library, kSqliteLibrary)) {
        addUnlessSet(adjusted, attributes, "StepAPI", "1");
    } else if (contains(library, kPostgreSqlLibrary)) {
        addUnlessSet(adjusted, attributes, "UseDeclareFetch", "1");
        addUnlessSet(adjusted, attributes, "Fetch", "2000");
    }
    return adjusted;
}
