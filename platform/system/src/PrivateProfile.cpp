#include "PrivateProfile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <strings.h>

#include "AtomicFile.h"
#include "CodePage.h"
#include "RegularFile.h"
#include "UserConfigDir.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view trim(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool quoted(std::string_view value)
{
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The file as lines, each with its own line end: "\r\n", "\n", a lone "\r", or none for a last
// line. A byte-order mark before the first line is kept apart, so that the first line reads
// as any other.
struct ProfileText
{
    std::string byteOrderMark;
    std::vector<std::string> lines;
    std::string lineEnd = "\n";
};

std::string_view lineEndOf(std::string_view line)
{
    if (line.ends_with("\r\n"))
        return line.substr(line.size() - 2);
    if (line.ends_with('\n') || line.ends_with('\r'))
        return line.substr(line.size() - 1);
    return {};
}

constexpr const char* kTooLong = "it is longer than a settings file may be";

// Why a file that is there could not be read, in words, from the error the read left; empty for
// a missing file, which gives the defaults without any failure.
std::string unreadCause(int error)
{
    if (error == 0 || error == ENOENT || error == ENOTDIR)
        return {};
    // OpenRegularFile's word for a FIFO, a device or a socket.
    if (error == EINVAL)
        return "it is not a regular file";
    return std::strerror(error);
}

// A file that cannot be read whole counts as missing: one longer than the limit, which read in
// part would give the defaults for the keys past it, one that cannot be read, or no regular
// file. unread, when given, says which of them, and is left empty for a missing file.
std::optional<std::string> readFile(const std::string& path, std::string* unread = nullptr)
{
    bool complete = false;
    errno = 0;
    std::optional<std::string> contents = ReadRegularFile(path, complete);
    const int error = errno;
    if (unread)
        *unread = contents ? (complete ? "" : kTooLong) : unreadCause(error);
    if (!complete)
        return std::nullopt;
    return contents;
}

ProfileText splitLines(std::string_view contents)
{
    ProfileText text;
    if (contents.starts_with(kByteOrderMark)) {
        text.byteOrderMark = kByteOrderMark;
        contents.remove_prefix(kByteOrderMark.size());
    }
    bool lineEndSeen = false;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = contents.size();
        else if (contents[end] == '\r' && end + 1 < contents.size() && contents[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        text.lines.emplace_back(contents.substr(start, end - start));
        if (!lineEndSeen && !lineEndOf(text.lines.back()).empty()) {
            text.lineEnd = lineEndOf(text.lines.back());
            lineEndSeen = true;
        }
        start = end;
    }
    return text;
}

std::optional<std::string_view> sectionName(std::string_view line)
{
    const std::string_view content = trim(line);
    if (content.empty() || content.front() != '[')
        return std::nullopt;
    const auto close = content.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trim(content.substr(1, close - 1));
}

bool isKeyLine(std::string_view line, std::string_view key, std::string_view* value)
{
    const std::string_view content = trim(line);
    if (content.empty() || content.front() == ';')
        return false;
    const auto equals = content.find('=');
    if (equals == std::string_view::npos || !sameName(trim(content.substr(0, equals)), key))
        return false;
    // A NUL byte ends the value, as it would end it in any text the value is put into.
    if (value) {
        const std::string_view rest = content.substr(equals + 1);
        *value = trim(rest.substr(0, rest.find('\0')));
        if (quoted(*value))
            *value = value->substr(1, value->size() - 2);
    }
    return true;
}

// Blanks at a value's edges would be trimmed when it is read, and quotes around it taken off:
// such a value is written in quotes, so that it reads back as it was written.
std::string entryFor(std::string_view key, std::string_view value)
{
    const bool blankEdge =
        !value.empty() && (kBlanks.find(value.front()) != std::string_view::npos ||
                           kBlanks.find(value.back()) != std::string_view::npos);
    std::string entry(key);
    entry += '=';
    if (blankEdge || quoted(value))
        return entry.append(1, '"').append(value).append(1, '"');
    return entry.append(value);
}

// Where a key stands in a file, or where it would be added.
struct KeyPlace
{
    std::optional<std::size_t> section; // line of the first matching header
    std::optional<std::size_t> key;     // line of the first matching key in that section
    std::size_t lastContent = 0;        // last non-blank line of the section
    std::string_view value;
};

KeyPlace findKey(const ProfileText& text, std::string_view section, std::string_view key)
{
    KeyPlace place;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::string_view line = text.lines[i];
        if (const auto name = sectionName(line)) {
            if (place.section)
                break;
            if (sameName(*name, section))
                place.section = place.lastContent = i;
            continue;
        }
        if (!place.section)
            continue;
        if (!trim(line).empty())
            place.lastContent = i;
        if (isKeyLine(line, key, &place.value)) {
            place.key = i;
            break;
        }
    }
    return place;
}

std::string join(const ProfileText& text)
{
    std::string contents = text.byteOrderMark;
    for (const std::string& line : text.lines)
        contents += line;
    return contents;
}

void terminate(std::string& line, const std::string& lineEnd)
{
    if (lineEndOf(line).empty())
        line += lineEnd;
}

// A line break inside a value would add lines of its own to the file.
bool fitsOneLine(LPCSTR value)
{
    return value && !std::strpbrk(value, "\r\n");
}

bool ensureFolder(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error) ||
        std::filesystem::create_directories(folder, error))
        return true;
    errno = error ? error.value() : ENOTDIR;
    return false;
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName)
{
    std::string cause;
    return ReadPrivateProfileString(section, key, defaultValue, buffer, size, fileName, cause);
}

DWORD ReadPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName, std::string& cause)
{
    cause.clear();
    if (!buffer || size == 0)
        return 0;
    std::string_view result = defaultValue ? defaultValue : "";
    const auto contents =
        section && key && fileName ? readFile(ResolveProfilePath(fileName), &cause) : std::nullopt;
    ProfileText text;
    if (contents) {
        text = splitLines(*contents);
        if (const KeyPlace place = findKey(text, section, key); place.key)
            result = place.value;
    }
    const std::size_t kept = WholeCharacterPrefix(result, size - 1);
    if (kept > 0)
        std::memcpy(buffer, result.data(), kept);
    buffer[kept] = '\0';
    return static_cast<DWORD>(kept);
}

// The file's lines as an update holds them; missing when the file cannot be written, and then
// why, as errno said.
struct PrivateProfileUpdate::Image
{
    std::optional<ProfileText> text;
    int failure = 0;
};

PrivateProfileUpdate::PrivateProfileUpdate(LPCSTR fileName, LPCSTR startFrom)
    : m_image(std::make_unique<Image>())
{
    errno = 0;
    const std::string path = fileName ? ResolveProfilePath(fileName) : std::string();
    if (fileName && ensureFolder(path)) {
        m_update = std::make_unique<AtomicFileUpdate>(path);
        std::optional<std::string> contents = m_update->Read(kReadLimit);
        if (contents && m_update->Created() && startFrom)
            contents = readFile(ResolveProfilePath(startFrom)).value_or("");
        if (contents)
            m_image->text = splitLines(*contents);
    }
    if (!m_image->text)
        m_image->failure = errno != 0 ? errno : EINVAL;
}

PrivateProfileUpdate::~PrivateProfileUpdate() = default;

BOOL PrivateProfileUpdate::WriteString(LPCSTR section, LPCSTR key, LPCSTR value)
{
    if (!m_image->text)
        return FALSE;
    if (!section || !key || !fitsOneLine(value)) {
        m_image->text.reset();
        m_image->failure = EINVAL;
        return FALSE;
    }
    ProfileText& text = *m_image->text;
    const KeyPlace place = findKey(text, section, key);
    const std::string entry = entryFor(key, value);

    if (place.key) {
        std::string& line = text.lines[*place.key];
        line = entry + std::string(lineEndOf(line));
    } else if (place.section) {
        terminate(text.lines[place.lastContent], text.lineEnd);
        text.lines.insert(text.lines.begin() + static_cast<long>(place.lastContent) + 1,
                          entry + text.lineEnd);
    } else {
        if (!text.lines.empty())
            terminate(text.lines.back(), text.lineEnd);
        std::string header(1, '[');
        header.append(section).append("]").append(text.lineEnd);
        text.lines.push_back(std::move(header));
        text.lines.push_back(entry + text.lineEnd);
    }
    return TRUE;
}

// False, with the system's error number for why not (0 when it gave none), when the file was
// not replaced.
bool PrivateProfileUpdate::replaceFile(int& failure)
{
    failure = m_image->failure;
    if (!m_image->text)
        return false;
    // A file longer than the part that is read could never be read back whole.
    const std::string updated = join(*m_image->text);
    failure = EFBIG;
    if (updated.size() > kReadLimit)
        return false;
    errno = 0;
    const bool replaced = m_update->Replace(updated);
    failure = errno;
    return replaced;
}

BOOL PrivateProfileUpdate::Commit(std::string* cause)
{
    int failure = 0;
    if (replaceFile(failure))
        return TRUE;
    if (cause)
        *cause = failure != 0 ? std::strerror(failure) : "the system gave no reason";
    return FALSE;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    // Refused before the file is looked at, so that nothing is made for it.
    if (!section || !key || !fitsOneLine(value) || !fileName)
        return FALSE;
    PrivateProfileUpdate update(fileName);
    return update.WriteString(section, key, value) && update.Commit() ? TRUE : FALSE;
}
