#pragma once

// The connection settings file "Login.ini" in the program folder: its names, its defaults, the
// protected form of the password, and the connection string made from the four values.

#include <optional>
#include <string>

#include "CString.h"

namespace Settings {

extern const char* const kFileName;
extern const char* const kSection;
extern const char* const kServerKey;
extern const char* const kDatabaseKey;
extern const char* const kUserKey;
extern const char* const kPasswordKey;

extern const char* const kDefaultServer;
extern const char* const kDefaultDatabase;
extern const char* const kDefaultUser;
extern const char* const kDefaultPassword;

} // namespace Settings

// The settings file beside the program, for a program folder as GetAppDirectory gives it;
// SettingsStore.h says when that file is the one read and written.
CString SettingsFilePath(const CString& appDirectory);

// One value, at most 99 bytes of it; the default when the key is absent. cause, when given,
// says in words why the value is not the file's or cannot reach a driver as it is: a file too
// long to be read, whose every key takes its default, or a value that is not UTF-8, the system
// code page; it is left empty otherwise.
CString ReadSetting(const CString& filePath, const char* key, const char* defaultValue,
                    std::string* cause = nullptr);
// The password: read whole, unprotected when it is in protected form, then cut to 99 bytes.
// cause as for ReadSetting, and also why a protected form that the user's key cannot open is
// taken as it is stored.
CString ReadPassword(const CString& filePath, std::string* cause = nullptr);

// Whether the value can be stored whole on its line: one with a line break is refused, and so
// is one with a NUL, which would end it there.
bool SettingFitsTheFile(const CString& value);
// The password in the protected form that "PWD" keeps; none without a usable key, since the
// password is never stored in the clear, why then saying what is wrong with the key.
std::optional<CString> ProtectPassword(const CString& password, std::string& why);

CString FormatConnectionString(const CString& server, const CString& user, const CString& password,
                               const CString& database);
