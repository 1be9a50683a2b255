#include "SettingsFile.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BuildSettings.h"
#include "CodePage.h"
#include "ConnectionAttributes.h"
#include "DataProtection.h"
#include "PrivateProfile.h"
#include "UserKeyFile.h"

namespace Settings {

const char* const kFileName = "Login.ini";
const char* const kSection = "DatabaseConfig";
const char* const kServerKey = "Server";
const char* const kDatabaseKey = "Database";
const char* const kUserKey = "User";
const char* const kPasswordKey = "PWD";

const char* const kDefaultServer = "127.0.0.1";
const char* const kDefaultDatabase = "";
const char* const kDefaultUser = "sa";
const char* const kDefaultPassword = QUILLORY_DEFAULT_PASSWORD;

} // namespace Settings

namespace {

constexpr DWORD kValueBuffer = 100;
constexpr std::string_view kProtectedTag = "Q1";
constexpr char kHexDigits[] = "0123456789abcdef";

CString cutToValueLimit(const std::string& value)
{
    return CString(value.substr(0, WholeCharacterPrefix(value, kValueBuffer - 1)));
}

// Why a value read cannot be used as it is, given why its file was not read; empty when it can.
// The value itself is never quoted: it may be the password.
std::string causeFor(const CString& filePath, const char* key, std::string_view value,
                     const std::string& unread)
{
    if (!unread.empty())
        return "cannot read " + filePath.str() + ": " + unread +
               ", so every setting takes its default";
    if (!IsWellFormedUtf8(value))
        return std::string(key) + " in " + filePath.str() +
               " is not UTF-8, the system code page, so it cannot reach the driver";
    return {};
}

void giveCause(std::string* cause, std::string found)
{
    if (cause)
        *cause = std::move(found);
}

// Reads a value however long it is, growing the buffer until the value fits; a value of a
// gigabyte or more is taken as its first gigabyte.
std::string readWhole(const CString& filePath, const char* key, const char* defaultValue,
                      std::string& unread)
{
    constexpr DWORD kLargest = 1u << 30;
    for (DWORD size = 1024;; size *= 4) {
        std::vector<char> buffer(size);
        const DWORD length = ReadPrivateProfileString(Settings::kSection, key, defaultValue,
                                                      buffer.data(), size, filePath, unread);
        if (length + 4 < size || size >= kLargest)
            return std::string(buffer.data(), length);
    }
}

std::string toHex(const std::string& bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        hex += kHexDigits[byte >> 4];
        hex += kHexDigits[byte & 0x0F];
    }
    return hex;
}

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

bool fromHex(std::string_view hex, std::string& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]);
        const int low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

// A stored value that is not in protected form is the password itself, and why stays empty.
bool unprotect(const std::string& stored, std::string& plain, std::string& why)
{
    std::string sealed;
    if (!stored.starts_with(kProtectedTag) ||
        !fromHex(std::string_view(stored).substr(kProtectedTag.size()), sealed))
        return false;
    return UnprotectUserData(sealed, plain, why);
}

// The password is then taken as stored, which no server will take: the line says why the
// protected form did not open, naming neither it nor the password.
std::string unopenedCause(const CString& filePath, const std::string& why)
{
    return std::string(Settings::kPasswordKey) + " in " + filePath.str() +
           " is in protected form, but the key in " + UserKeyPath() + " cannot open it: " + why;
}

} // namespace

CString SettingsFilePath(const CString& appDirectory)
{
    return appDirectory + Settings::kFileName;
}

CString ReadSetting(const CString& filePath, const char* key, const char* defaultValue,
                    std::string* cause)
{
    char buffer[kValueBuffer];
    std::string unread;
    ReadPrivateProfileString(Settings::kSection, key, defaultValue, buffer, kValueBuffer, filePath,
                             unread);
    giveCause(cause, causeFor(filePath, key, buffer, unread));
    return CString(buffer);
}

CString ReadPassword(const CString& filePath, std::string* cause)
{
    std::string unread;
    const std::string stored =
        readWhole(filePath, Settings::kPasswordKey, Settings::kDefaultPassword, unread);
    std::string plain;
    std::string unopened;
    const bool opened = unprotect(stored, plain, unopened);
    // One result, returned in place, so that no copy of it is left behind unwiped.
    CString password = cutToValueLimit(opened ? plain : stored);
    WipeText(plain);
    giveCause(cause, unopened.empty()
                         ? causeFor(filePath, Settings::kPasswordKey, password.str(), unread)
                         : unopenedCause(filePath, unopened));
    return password;
}

bool SettingFitsTheFile(const CString& value)
{
    return value.str().find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

std::optional<CString> ProtectPassword(const CString& password, std::string& why)
{
    std::string sealed;
    if (!ProtectUserData(password.str(), sealed, why))
        return std::nullopt;
    return CString(std::string(kProtectedTag) + toHex(sealed));
}

namespace {

// A NUL ends a value there, as it ends one read from the file: handed on, it would end the
// whole connection string for the driver, and the values after it with it.
std::string connectionValue(const CString& value)
{
    const std::string& text = value.str();
    return QuoteConnectionValue(std::string_view(text).substr(0, text.find('\0')));
}

} // namespace

CString FormatConnectionString(const CString& server, const CString& user, const CString& password,
                               const CString& database)
{
    return CString("driver={SQL Server};SERVER=" + connectionValue(server) +
                   ";UID=" + connectionValue(user) + ";PWD=" + connectionValue(password) +
                   ";DATABASE=" + connectionValue(database));
}
