// The profile writer and reader on any file: a value written is read back as written, the
// other keys read as before, every other line stays as it was, and nothing is left beside the
// file. A value that the format cannot hold is refused and the file kept.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <strings.h>

#include "FuzzSupport.h"
#include "PrivateProfile.h"

namespace {

namespace fs = std::filesystem;

const char* const kSection = "DatabaseConfig";
const char* const kKeys[] = {"Server", "Database", "User", "PWD"};

std::string g_folder;
std::string g_path;

void writeFile(const std::string& contents)
{
    std::ofstream(g_path, std::ios::binary | std::ios::trunc) << contents;
}

std::string readFile()
{
    std::ifstream file(g_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string get(const char* key)
{
    std::vector<char> buffer(1 << 16);
    const DWORD length =
        GetPrivateProfileStringA(kSection, key, "<absent>", buffer.data(),
                                 static_cast<DWORD>(buffer.size()), g_path.c_str());
    return std::string(buffer.data(), length);
}

// Lines with their ends, by the format's rule: "\r\n", "\n" or a lone "\r".
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    while (!text.empty()) {
        std::size_t end = 0;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        if (end < text.size())
            end += text.substr(end, 2) == "\r\n" ? 2 : 1;
        result.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return result;
}

bool hasLineEnd(std::string_view line)
{
    return !line.empty() && (line.back() == '\n' || line.back() == '\r');
}

bool startsWithCaseless(std::string_view line, std::string_view start)
{
    return line.size() >= start.size() && strncasecmp(line.data(), start.data(), start.size()) == 0;
}

// After one write, the lines that differ from before are: the key's line replaced, or the
// entry added (with the section's header when it was missing), and possibly the file's last
// line given the line end it lacked.
bool onlyTheEntryChanged(std::string_view before, std::string_view after, std::string_view key)
{
    // A byte-order mark stays where it is, before every line.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (before.starts_with(kByteOrderMark)) {
        if (!after.starts_with(kByteOrderMark))
            return false;
        before.remove_prefix(kByteOrderMark.size());
        after.remove_prefix(kByteOrderMark.size());
    }
    const std::vector<std::string_view> old = lines(before);
    const std::vector<std::string_view> now = lines(after);
    std::size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < old.size() - prefix && suffix < now.size() - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    std::vector<std::string_view> removed(old.begin() + prefix, old.end() - suffix);
    std::vector<std::string_view> added(now.begin() + prefix, now.end() - suffix);
    const std::string entryStart = std::string(key) + "=";
    const std::string header = "[" + std::string(kSection) + "]";

    if (removed.empty() && added.empty())
        return true; // the same value again
    if (added.empty() || !startsWithCaseless(added.back(), entryStart))
        return false;
    added.pop_back();
    if (removed.size() == 1 && added.empty())
        return true; // replaced
    // The last line, which had no line end, got one before what was added after it.
    if (removed.size() == 1 && suffix == 0 && !hasLineEnd(removed[0]) && !added.empty() &&
        added.front().starts_with(removed[0]) && added.front().size() <= removed[0].size() + 2 &&
        hasLineEnd(added.front())) {
        added.erase(added.begin());
        removed.clear();
    }
    if (!added.empty() && added.back().starts_with(header) && hasLineEnd(added.back()) &&
        added.back().size() <= header.size() + 2)
        added.pop_back();
    return removed.empty() && added.empty();
}

bool folderHoldsOnlyTheFile()
{
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(g_folder)) {
        (void)entry;
        ++entries;
    }
    return entries == 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_folder = MakeScratchFolder();
    g_path = g_folder + "/Login.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const char* key = kKeys[input.ConsumeIntegralInRange<std::size_t>(0, 3)];
    std::string value = input.ConsumeRandomLengthString(300);
    value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
    const std::string before = input.ConsumeRemainingBytesAsString();
    writeFile(before);
    std::vector<std::string> others;
    for (const char* other : kKeys)
        others.push_back(strcasecmp(other, key) == 0 ? "" : get(other));

    const BOOL written = WritePrivateProfileStringA(kSection, key, value.c_str(), g_path.c_str());
    const std::string after = readFile();
    Check(folderHoldsOnlyTheFile());
    if (value.find_first_of("\r\n") != std::string::npos) {
        Check(!written && after == before);
        return 0;
    }
    Check(written);
    Check(get(key) == value);
    for (std::size_t i = 0; i < std::size(kKeys); ++i)
        Check(strcasecmp(kKeys[i], key) == 0 || get(kKeys[i]) == others[i]);
    Check(onlyTheEntryChanged(before, after, key));
    return 0;
}
