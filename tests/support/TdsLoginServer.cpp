#include "TdsLoginServer.h"

#include <cstdint>
#include <optional>

#include <poll.h>
#include <sys/socket.h>

#include <QString>

namespace {

constexpr std::uint8_t kPreLogin = 0x12;
constexpr std::uint8_t kLogin7 = 0x10;
constexpr std::uint8_t kReply = 0x04;
constexpr std::uint8_t kEndOfMessage = 0x01;
constexpr int kHeaderBytes = 8;
constexpr int kWaitMs = 10000;

using Bytes = std::vector<std::uint8_t>;

bool readExactly(int connection, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, kWaitMs) <= 0)
            return false;
        const ssize_t got = recv(connection, data, size, 0);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// One message of the given type, its packets joined; nothing when the client sends another
// or hangs up.
std::optional<Bytes> readMessage(int connection, std::uint8_t type)
{
    Bytes message;
    for (;;) {
        std::uint8_t header[kHeaderBytes];
        if (!readExactly(connection, header, sizeof header) || header[0] != type)
            return std::nullopt;
        const int length = header[2] << 8 | header[3];
        if (length < kHeaderBytes)
            return std::nullopt;
        const std::size_t start = message.size();
        message.resize(start + static_cast<std::size_t>(length - kHeaderBytes));
        if (!readExactly(connection, message.data() + start, message.size() - start))
            return std::nullopt;
        if (header[1] & kEndOfMessage)
            return message;
    }
}

// The server's pre-login answer: a version, and no encryption.
void answerPreLogin(int connection)
{
    const std::uint8_t options[] = {0x00, 0, 11, 0, 6,    // version at 11, 6 bytes
                                    0x01, 0, 17, 0, 1,    // encryption at 17, 1 byte
                                    0xFF,                 // end of the options
                                    11,   0, 0,  0, 0, 0, // version 11.0
                                    0x02};                // encryption not supported
    Bytes packet = {kReply, kEndOfMessage, 0, kHeaderBytes + sizeof options, 0, 0, 1, 0};
    packet.insert(packet.end(), std::begin(options), std::end(options));
    send(connection, packet.data(), packet.size(), MSG_NOSIGNAL);
}

std::uint16_t little16(const Bytes& data, std::size_t at)
{
    return static_cast<std::uint16_t>(data.at(at) | data.at(at + 1) << 8);
}

// The login field whose offset and length in characters stand at the given place.
Bytes field(const Bytes& login, std::size_t place)
{
    const std::size_t offset = little16(login, place);
    const std::size_t bytes = std::size_t(little16(login, place + 2)) * 2;
    if (offset + bytes > login.size())
        return {};
    return Bytes(login.begin() + std::ptrdiff_t(offset),
                 login.begin() + std::ptrdiff_t(offset + bytes));
}

std::string fromUtf16(const Bytes& text)
{
    QString decoded;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        decoded += QChar(static_cast<char16_t>(text[i] | text[i + 1] << 8));
    return decoded.toStdString();
}

// The client hides each byte of the password by swapping its halves and then XOR 0xA5.
Bytes revealed(Bytes password)
{
    for (std::uint8_t& byte : password) {
        const std::uint8_t mixed = byte ^ 0xA5;
        byte = static_cast<std::uint8_t>(mixed << 4 | mixed >> 4);
    }
    return password;
}

} // namespace

TdsLoginServer::TdsLoginServer() : m_listener(0, [this](int connection) { converse(connection); })
{}

bool TdsLoginServer::listening() const
{
    return m_listener.listening();
}

unsigned short TdsLoginServer::port() const
{
    return m_listener.port();
}

std::vector<TdsLogin> TdsLoginServer::logins() const
{
    const std::lock_guard lock(m_mutex);
    return m_logins;
}

void TdsLoginServer::converse(int connection)
{
    if (!readMessage(connection, kPreLogin))
        return;
    answerPreLogin(connection);
    const std::optional<Bytes> login = readMessage(connection, kLogin7);
    // The fixed-length start ends with the offsets and lengths of the texts, user name at 40,
    // password at 44, database at 68.
    if (!login || login->size() < 94)
        return;
    TdsLogin received{fromUtf16(field(*login, 40)), fromUtf16(revealed(field(*login, 44))),
                      fromUtf16(field(*login, 68))};
    const std::lock_guard lock(m_mutex);
    m_logins.push_back(std::move(received));
}
