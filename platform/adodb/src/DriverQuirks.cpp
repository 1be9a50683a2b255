#include "DriverQuirks.h"

#include <clocale>
#include <cstddef>
#include <cstring>
#include <limits>

#include <langinfo.h>
#include <strings.h>

#include "CodePage.h"
#include "ComError.h"
#include "ConnectionAttributes.h"

namespace {

constexpr const char* kFreeTdsLibrary = "libtdsodbc";
constexpr const char* kSqliteLibrary = "libsqlite3odbc";
constexpr const char* kPostgreSqlLibrary = "psqlodbc";
constexpr const char* kPostgreSqlUnicodeLibrary = "psqlodbcw";
constexpr const char* kDefaultPort = "1433";
constexpr const char* kTdsVersion = "7.3";
// TLS from the pre-login on, or no connection: the login packet holds the password.
constexpr const char* kEncryption = "require";
// As much of a long text as SQL Server holds, whatever TEXTSIZE the server starts a session
// with: FreeTDS then sets it at connect, so a long content is never read back cut.
constexpr const char* kTextSize = "2147483647";
// FreeTDS's "Unknown host machine name": given a section's name, it answers so, before any
// connection, when none of its configuration files holds a section of that name, and alike,
// with nothing to tell them apart, for a section without a host or whose host does not resolve.
constexpr long kFreeTdsUnknownHost = 20013;
// The longest values the drivers read whole. The SQLite driver reads every value into a
// buffer of 512 bytes; FreeTDS sends user, password and database in login fields of 128
// characters. A longer value would reach them cut: another database, another login.
constexpr std::size_t kSqliteLongestValueBytes = 511;
constexpr std::size_t kFreeTdsLongestLoginChars = 128;
constexpr const char* kFreeTdsLoginKeys[] = {"UID", "PWD", "DATABASE"};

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

ConnectionAttribute* findAttribute(std::vector<ConnectionAttribute>& attributes, const char* key)
{
    for (ConnectionAttribute& attribute : attributes) {
        if (strcasecmp(attribute.key.c_str(), key) == 0)
            return &attribute;
    }
    return nullptr;
}

void addUnlessSet(std::vector<ConnectionAttribute>& attributes, const char* key, std::string value)
{
    if (!findAttribute(attributes, key))
        attributes.push_back({key, std::move(value)});
}

void set(std::vector<ConnectionAttribute>& attributes, const char* key, std::string value)
{
    if (ConnectionAttribute* attribute = findAttribute(attributes, key))
        attribute->value = std::move(value);
    else
        attributes.push_back({key, std::move(value)});
}

// The SQLite driver waits for another writer's lock as long as its busy time-out, in
// milliseconds, and leaves the statement's query time-out unread. A statement with values
// waits that time twice: when the lock is still held at the end of the first wait, the driver
// prepares the statement anew and waits again. Half the command time-out each makes the whole
// wait the command time-out; a statement without values, such as the list queries, waits
// half of it. A command time-out of 0 waits without limit, as far as the driver can count.
std::string busyTimeout(long commandTimeoutSeconds)
{
    constexpr long kLongest = std::numeric_limits<int>::max();
    constexpr long kMillisecondsPerWait = 1000 / 2;
    const long milliseconds =
        commandTimeoutSeconds <= 0 || commandTimeoutSeconds > kLongest / kMillisecondsPerWait
            ? kLongest
            : commandTimeoutSeconds * kMillisecondsPerWait;
    return std::to_string(milliseconds);
}

std::size_t utf16Length(const std::string& text)
{
    const auto wide = MultiByteToWide(text);
    return wide ? wide->size() : text.size();
}

// Each names the value it refuses by its key, never by what it holds: it may be the password.
void refuseLongerLogins(const std::vector<ConnectionAttribute>& attributes)
{
    for (const char* key : kFreeTdsLoginKeys) {
        const auto value = FindConnectionAttribute(attributes, key);
        if (value && utf16Length(*value) > kFreeTdsLongestLoginChars)
            throw _com_error(E_INVALIDARG, std::string("the connection string's ") + key +
                                               " is longer than the " +
                                               std::to_string(kFreeTdsLongestLoginChars) +
                                               " characters that FreeTDS sends whole");
    }
}

void refuseLongerValues(const std::vector<ConnectionAttribute>& attributes, std::size_t bytes)
{
    for (const ConnectionAttribute& attribute : attributes) {
        if (attribute.value.size() > bytes)
            throw _com_error(E_INVALIDARG, "the connection string's " + attribute.key +
                                               " is longer than the " + std::to_string(bytes) +
                                               " bytes that the SQLite driver reads whole");
    }
}

std::string formatted(const std::vector<ConnectionAttribute>& attributes, ValueQuoting quoting,
                      const char* driver)
{
    for (const ConnectionAttribute& attribute : attributes) {
        if (!FormatConnectionAttributes({attribute}, quoting))
            throw _com_error(E_INVALIDARG, "the connection string's " + attribute.key +
                                               " holds characters that " + driver +
                                               " would not read back as they are");
    }
    return *FormatConnectionAttributes(attributes, quoting);
}

// A server given by its address is reached on the default port unless it names its own.
void addDefaultPort(std::vector<ConnectionAttribute>& attributes)
{
    const ConnectionAttribute* server = findAttribute(attributes, "server");
    if (!server || server->value.find_first_of(",\\") == std::string::npos)
        addUnlessSet(attributes, "Port", kDefaultPort);
}

// FreeTDS reads the user's description of a server, in its own configuration, only for a
// server named as a section (Servername); the server is named so when the settings name one.
bool nameAsSection(std::vector<ConnectionAttribute>& attributes)
{
    ConnectionAttribute* server = findAttribute(attributes, "server");
    if (!server || server->value.empty())
        return false;
    server->key = "Servername";
    return true;
}

std::string forFreeTds(std::vector<ConnectionAttribute> attributes)
{
    addUnlessSet(attributes, "TDS_Version", kTdsVersion);
    set(attributes, "Encryption", kEncryption);
    addUnlessSet(attributes, "TextSize", kTextSize);
    refuseLongerLogins(attributes);
    return formatted(attributes, ValueQuoting::BracesEndAtFirstClose, "FreeTDS");
}

bool isFreeTds(SQLHENV environment, const std::vector<ConnectionAttribute>& attributes)
{
    const auto driver = FindConnectionAttribute(attributes, "driver");
    return driver && contains(libraryOf(environment, *driver), kFreeTdsLibrary);
}

} // namespace

std::string AdjustConnectionStringForDriver(SQLHENV environment, const std::string& text,
                                            long commandTimeout)
{
    auto attributes = ParseConnectionAttributes(text);
    const auto driver = FindConnectionAttribute(attributes, "driver");
    if (!driver)
        return text;
    const std::string library = libraryOf(environment, *driver);
    if (contains(library, kFreeTdsLibrary)) {
        addDefaultPort(attributes);
        return forFreeTds(std::move(attributes));
    }
    if (contains(library, kSqliteLibrary)) {
        addUnlessSet(attributes, "StepAPI", "1");
        addUnlessSet(attributes, "Timeout", busyTimeout(commandTimeout));
        refuseLongerValues(attributes, kSqliteLongestValueBytes);
        return formatted(attributes, ValueQuoting::NoBraces, "the SQLite driver");
    }
    if (contains(library, kPostgreSqlLibrary)) {
        addUnlessSet(attributes, "UseDeclareFetch", "0");
        return formatted(attributes, ValueQuoting::Odbc, "the PostgreSQL driver");
    }
    return text;
}

std::vector<std::string> ConnectionStringsForDriver(SQLHENV environment, const std::string& text,
                                                    long commandTimeout)
{
    std::vector<std::string> strings;
    auto attributes = ParseConnectionAttributes(text);
    if (isFreeTds(environment, attributes) && nameAsSection(attributes))
        strings.push_back(forFreeTds(std::move(attributes)));
    strings.push_back(AdjustConnectionStringForDriver(environment, text, commandTimeout));
    return strings;
}

bool KnowsNoSuchServer(const _com_error& error)
{
    for (const ErrorRecord& record : error.Records()) {
        if (record.nativeError == kFreeTdsUnknownHost)
            return true;
    }
    return false;
}

namespace {

// Whether the locale that the environment names (LC_ALL, LC_CTYPE, LANG) writes UTF-8, as the
// Unicode build of the PostgreSQL driver judges it: under another, it turns the server's UTF-8
// into that codeset and back as it hands texts over and takes them.
bool environmentLocaleIsUtf8()
{
    const locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (named == static_cast<locale_t>(nullptr))
        return false;
    const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, named), "UTF-8") == 0;
    freelocale(named);
    return utf8;
}

} // namespace

DriverTransfer TransferForDriver(SQLHENV environment, const std::string& connectionString)
{
    const auto driver =
        FindConnectionAttribute(ParseConnectionAttributes(connectionString), "driver");
    if (!driver)
        return {};
    const std::string library = libraryOf(environment, *driver);
    if (contains(library, kSqliteLibrary))
        return {.utf8Texts = true, .checkedBefore = false, .blocks = false};
    if (contains(library, kPostgreSqlUnicodeLibrary) && environmentLocaleIsUtf8())
        return {.utf8Texts = true, .checkedBefore = true, .blocks = true, .wholeResults = true};
    if (contains(library, kPostgreSqlLibrary))
        return {.wholeResults = true};
    return {};
}
