#include "ConnectionAttributes.h"

#include <strings.h>

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reads a braced value starting after '{'; returns the position after the closing brace.
std::size_t readBraced(std::string_view text, std::size_t i, std::string& value)
{
    while (i < text.size()) {
        if (text[i] == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
                value += '}';
                i += 2;
                continue;
            }
            return i + 1;
        }
        value += text[i++];
    }
    return i;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool blankAtAnEdge(std::string_view value)
{
    return !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
}

// A value that the driver manager and every driver read as it stands.
bool plain(std::string_view value)
{
    return value.find_first_of(";{}") == std::string_view::npos && !blankAtAnEdge(value);
}

// Braces that a driver ends at the first '}' hold anything else; without braces, a '}' is
// read as it is, as long as nothing makes the driver manager look for braces.
std::optional<std::string> quoteWithoutEscape(std::string_view value)
{
    if (plain(value))
        return std::string(value);
    if (value.find('}') == std::string_view::npos)
        return std::string("{").append(value).append("}");
    if (value.find(';') == std::string_view::npos && value.front() != '{' && !blankAtAnEdge(value))
        return std::string(value);
    return std::nullopt;
}

// Without braces a value cannot hold ';', and must not start as a braced one would.
std::optional<std::string> quoteWithoutBraces(std::string_view value)
{
    if (value.find(';') != std::string_view::npos || value.starts_with('{'))
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> quote(std::string_view value, ValueQuoting quoting)
{
    switch (quoting) {
    case ValueQuoting::Odbc:
        return QuoteConnectionValue(value);
    case ValueQuoting::BracesEndAtFirstClose:
        return quoteWithoutEscape(value);
    case ValueQuoting::NoBraces:
        return quoteWithoutBraces(value);
    }
    return std::nullopt;
}

} // namespace

std::vector<ConnectionAttribute> ParseConnectionAttributes(std::string_view text)
{
    std::vector<ConnectionAttribute> attributes;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find('=', i);
        const std::size_t semicolon = text.find(';', i);
        if (equals == std::string_view::npos || semicolon < equals) {
            i = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
            continue;
        }
        ConnectionAttribute attribute{std::string(trimmed(text.substr(i, equals - i))), {}};
        i = equals + 1;
        if (i < text.size() && text[i] == '{') {
            i = readBraced(text, i + 1, attribute.value);
            i = text.find(';', i);
        } else {
            const std::size_t end = text.find(';', i);
            attribute.value = std::string(text.substr(i, end - i));
            i = end;
        }
        i = i == std::string_view::npos ? text.size() : i + 1;
        attributes.push_back(std::move(attribute));
    }
    return attributes;
}

std::optional<std::string> FindConnectionAttribute(const std::vector<ConnectionAttribute>& list,
                                                   std::string_view key)
{
    for (const ConnectionAttribute& attribute : list) {
        if (attribute.key.size() == key.size() &&
            strncasecmp(attribute.key.data(), key.data(), key.size()) == 0)
            return attribute.value;
    }
    return std::nullopt;
}

std::string QuoteConnectionValue(std::string_view value)
{
    if (plain(value))
        return std::string(value);
    std::string braced = "{";
    for (const char c : value) {
        braced += c;
        if (c == '}')
            braced += '}';
    }
    return braced + "}";
}

std::optional<std::string>
FormatConnectionAttributes(const std::vector<ConnectionAttribute>& attributes, ValueQuoting quoting)
{
    std::string text;
    for (const ConnectionAttribute& attribute : attributes) {
        const std::optional<std::string> value = quote(attribute.value, quoting);
        if (!value)
            return std::nullopt;
        text += (text.empty() ? "" : ";") + attribute.key + "=" + *value;
    }
    return text;
}
