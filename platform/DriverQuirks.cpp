/*
 * Completes a connection string for the FreeTDS ODBC driver and returns any other driver's string
 * unchanged. The driver attribute may hold the library itself or a name registered with the driver
 * manager, so a name is first looked up to find its library. Defaults are appended only for what
 * the string leaves out.
 */
#include "DriverQuirks.h"

#include "CodePage.h"
#include "ConnectionAttributes.h"

#include <strings.h>

namespace {

constexpr const char* kFreeTdsLibrary = "libtdsodbc";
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
        // With "Driver=/a.so" followed by a null and "Setup=/b.so", start goes from 0 to 13, one
        // past the null.
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = list.find('\0', start);
            const std::string entry = list.substr(start, end - start);
            if (strncasecmp(entry.c_str(), "Driver=", 7) == 0)
                return entry.substr(7);
            start = end == std::string::npos ? list.size() : end + 1;
        }
        // The name is registered but has no library entry; the empty text makes isFreeTds answer
        // false, as for an unknown name.
        return {};
    }
    return {};
}

bool isFreeTds(SQLHENV environment, const std::string& driver)
{
    if (driver.find(kFreeTdsLibrary) != std::string::npos)
        return true;
    return driverLibrary(environment, driver).find(kFreeTdsLibrary) != std::string::npos;
}

} // namespace

std::string AdjustConnectionStringForDriver(SQLHENV environment, const std::string& text)
{
    const auto attributes = ParseConnectionAttributes(text);
    const auto driver = FindConnectionAttribute(attributes, "driver");
    if (!driver || !isFreeTds(environment, *driver))
        return text;
    std::string adjusted = text;
    const std::string server = FindConnectionAttribute(attributes, "server").value_or("");
    // "host,1433" already carries a port and "host\name" picks an instance, which has a port of
    // its own, so neither may get the default.
    const bool namesPort = server.find_first_of(",\\") != std::string::npos ||
                           FindConnectionAttribute(attributes, "port");
    if (!namesPort)
        adjusted += std::string(";Port=") + kDefaultPort;
    if (!FindConnectionAttribute(attributes, "tds_version"))
        adjusted += std::string(";TDS_Version=") + kTdsVersion;
    // "Driver=libtdsodbc.so;Server=db" comes out with ";Port=1433;TDS_Version=7.3" at its end.
    return adjusted;
}
