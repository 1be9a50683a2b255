// The connection string made from the four settings, read back by the driver manager's
// grammar: the same four values come back, each as its own attribute, and nothing else does.

#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "ConnectionAttributes.h"
#include "FuzzSupport.h"
#include "SettingsFile.h"

namespace {

// Settings come from the profile reader, whose values end at a NUL byte.
std::string setting(FuzzedDataProvider& input, bool last)
{
    std::string value =
        last ? input.ConsumeRemainingBytesAsString() : input.ConsumeRandomLengthString(120);
    return value.substr(0, value.find('\0'));
}

bool attributeIs(const ConnectionAttribute& attribute, const char* key, const std::string& value)
{
    return attribute.key == key && attribute.value == value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string server = setting(input, false);
    const std::string user = setting(input, false);
    const std::string password = setting(input, false);
    const std::string database = setting(input, true);

    const CString text = FormatConnectionString(server, user, password, database);
    const std::vector<ConnectionAttribute> attributes = ParseConnectionAttributes(text.str());
    const bool readBack =
        attributes.size() == 5 && attributeIs(attributes[0], "driver", "SQL Server") &&
        attributeIs(attributes[1], "SERVER", server) && attributeIs(attributes[2], "UID", user) &&
        attributeIs(attributes[3], "PWD", password) &&
        attributeIs(attributes[4], "DATABASE", database);
    Check(readBack);
    return 0;
}
