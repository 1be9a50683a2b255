#include "PasswordSetting.h"

#include "SettingsFile.h"
#include "SettingWrite.h"

bool WritePassword(const CString& filePath, const CString& password)
{
    const auto stored = ProtectPassword(password);
    return stored && WriteSetting(filePath, Settings::kPasswordKey, *stored);
}
