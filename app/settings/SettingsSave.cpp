#include "SettingsSave.h"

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
    : m_update(SettingsFileForWriting(appDirectory),
               fileOrNone(SettingsFileToStartFrom(appDirectory)))
{}

void SettingsSave::Write(const char* key, const CString& value)
{
    m_written = SettingFitsTheFile(value) &&
                m_update.WriteString(Settings::kSection, key, value) != FALSE && m_written;
}

bool SettingsSave::Commit()
{
    return m_written && m_update.Commit() != FALSE;
}
