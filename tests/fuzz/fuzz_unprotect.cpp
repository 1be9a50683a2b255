// Unprotecting any bytes, and the protected password as the settings file holds it: no input
// crashes or reads past its end, what was protected comes back, and a changed byte is refused.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "DataProtection.h"
#include "FuzzSupport.h"
#include "SettingsFile.h"

namespace {

std::string g_settings;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string folder = MakeScratchFolder();
    g_settings = folder + "/Login.ini";
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::string sealed;
    Check(ProtectUserData("makes the key", sealed));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::size_t flip = input.ConsumeIntegral<std::size_t>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    std::string plain;
    UnprotectUserData(bytes, plain);

    std::string sealed;
    Check(ProtectUserData(bytes, sealed));
    Check(UnprotectUserData(sealed, plain) && plain == bytes);
    sealed[flip % sealed.size()] ^= static_cast<char>(1 << (flip / sealed.size() % 8));
    Check(!UnprotectUserData(sealed, plain));

    // The stored text, taken as the value of "PWD": tagged, hex or not, of any length.
    const std::string stored =
        "Q1" + bytes.substr(0, bytes.find_first_of(std::string("\r\n\0", 3)));
    std::ofstream(g_settings, std::ios::binary | std::ios::trunc)
        << "[DatabaseConfig]\nPWD=" << stored << "\n";
    Check(ReadPassword(CString(g_settings)).GetLength() <= 99);
    return 0;
}
