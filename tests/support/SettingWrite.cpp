#include "SettingWrite.h"

#include "PrivateProfile.h"
#include "SettingsFile.h"

bool WriteSetting(const CString& filePath, const char* key, const CString& value)
{
    return WritePrivateProfileStringA(Settings::kSection, key, value, filePath) != FALSE;
}
