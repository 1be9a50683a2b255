#include "SettingsSave.h"

#include <cerrno>
#include <cstring>

#include "SettingsFile.h"
#include "SettingsStore.h"

namespace {

// A path that is not given is no file to start from.
const char* fileOrNone(const CString& path)
{
    return path.IsEmpty() ? nullptr : static_cast<const char*>(path);
}

} // namespace

SettingsSave::SettingsSave(const CString& appDirectory)
    : m_file(SettingsFileForWriting(appDirectory)),
      m_update(m_file, fileOrNone(SettingsFileToStartFrom(appDirectory)))
{}

CString SettingsSave::File() const
{
    return m_file;
}

// A write that the update cannot make fails its commit, which then says why.
void SettingsSave::Write(const char* key, const CString& value)
{
    if (SettingFitsTheFile(value))
        m_update.WriteString(Settings::kSection, key, value);
    else
        m_refused = true;
}

bool SettingsSave::Commit(std::string* cause)
{
    if (m_refused) {
        // A value that the file cannot keep, as the system would say it.
        if (cause)
            *cause = std::strerror(EINVAL);
        return false;
    }
    return m_update.Commit(cause) != FALSE;
}
