// Unprotecting any bytes, and the protected password as the settings file holds it: no input
// crashes or reads past its end, what was protected comes back, and a changed byte is refused.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include "DataProtection.h"
#include "SettingsFile.h"

namespace {

namespace fs = std::filesystem;

std::string g_folder;
std::string g_settings;

void removeFolder()
{
    std::error_code error;
    fs::remove_all(g_folder, error);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    pattern += "/quillory-fuzz-XXXXXX";
    check(mkdtemp(pattern.data()) != nullptr);
    g_folder = pattern;
    g_settings = g_folder + "/Login.ini";
    std::atexit(removeFolder);
    setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);
    std::string sealed;
    check(ProtectUserData("makes the key", sealed));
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
    check(ProtectUserData(bytes, sealed));
    check(UnprotectUserData(sealed, plain) && plain == bytes);
    sealed[flip % sealed.size()] ^= static_cast<char>(1 << (flip / sealed.size() % 8));
    check(!UnprotectUserData(sealed, plain));

    // The stored text, taken as the value of "PWD": tagged, hex or not, of any length.
    const std::string stored =
        "Q1" + bytes.substr(0, bytes.find_first_of(std::string("\r\n\0", 3)));
    std::ofstream(g_settings, std::ios::binary | std::ios::trunc)
        << "[DatabaseConfig]\nPWD=" << stored << "\n";
    check(ReadPassword(CString(g_settings)).GetLength() <= 99);
    return 0;
}
