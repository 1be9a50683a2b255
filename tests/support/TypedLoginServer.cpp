#include "TypedLoginServer.h"

#include <QTest>

namespace {

TdsTestServer::Options withLogin(const QString& user, const QString& password)
{
    TdsTestServer::Options options;
    options.login = TdsTestServer::Login{user.toStdString(), password.toStdString()};
    return options;
}

} // namespace

void AddTypedLoginRows()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("serverPassword");
    QTest::addColumn<bool>("reaches");
    QTest::addColumn<bool>("connects");
    QTest::newRow("right password, semicolons, braces and Chinese")
        << QStringList({"文章;库", "编辑{x}", "密码;{="}) << "密码;{=" << true << true;
    QTest::newRow("right password, closing braces")
        << QStringList({"d}", "a}b", "p}}w="}) << "p}}w=" << true << true;
    QTest::newRow("wrong password")
        << QStringList({"文章", "sa", "错误;{"}) << "right" << true << false;
    // FreeTDS ends a braced value at its first '}', so a value that needs braces for its ';'
    // cannot hold one.
    QTest::newRow("password with a semicolon and a closing brace")
        << QStringList({"articles", "sa", "a};b"}) << "a};b" << false << false;
}

TypedLoginServer::TypedLoginServer(const QStringList& typed, const QString& serverPassword)
    : m_server(withLogin(typed[1], serverPassword))
{
    m_server.createDatabase(typed[0].toStdString());
    m_connectionsBefore = m_server.events("connect").size();
    m_loginsBefore = m_server.events("login").size();
}

QString TypedLoginServer::server() const
{
    return QString::fromStdString(m_server.server());
}

QStringList TypedLoginServer::receivedLogins() const
{
    const std::vector<QJsonObject> logins = m_server.events("login");
    QStringList received;
    for (std::size_t i = m_loginsBefore; i < logins.size(); ++i) {
        for (const char* field : {"database", "user", "password"})
            received << logins[i].value(field).toString();
    }
    return received;
}

bool TypedLoginServer::connected() const
{
    return m_server.events("connect").size() > m_connectionsBefore;
}
