#include "PasswordSetting.h"

#include <string>

#include "SettingsFile.h"
#include "SettingWrite.h"

bool WritePassword(const CString& filePath, const CString& password)
{
    std::string why;
    const auto stored = ProtectPassword(password, why);
    return stored && WriteSetting(filePath, Settings::kPasswordKey, *stored);
}
