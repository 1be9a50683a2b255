#pragma once

// One save of the settings, into the file that SettingsStore.h names for writing: the values
// are written into the file's image in memory, in the order given, and the file is replaced
// once, so that a save that cannot store one of them leaves the file as it was, and a first
// save into the user's own copy that fails leaves no copy.

#include <string>

#include "CString.h"
#include "PrivateProfile.h"

class SettingsSave
{
public:
    explicit SettingsSave(const CString& appDirectory);

    // The file that the save replaces.
    CString File() const;

    // A value that does not fit the file (SettingFitsTheFile) fails the save.
    void Write(const char* key, const CString& value);
    // False when the file could not be replaced with every value written; cause, when given,
    // then says why in the system's words.
    bool Commit(std::string* cause = nullptr);

private:
    CString m_file;
    PrivateProfileUpdate m_update;
    bool m_refused = false;
};
