// The settings file as the program reads and writes it, and the connection string made from it.

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "FileContents.h"
#include "PasswordSetting.h"
#include "ProgramFolder.h"
#include "Quillory.h"
#include "SettingsFile.h"
#include "SettingWrite.h"
#include "TestRun.h"

namespace {

CString folderOf(const QTemporaryDir& dir)
{
    return CString((dir.path() + "/").toStdString());
}

QByteArray storedPassword(const CString& file)
{
    for (const QByteArray& line : ReadFileBytes(QString::fromStdString(file.str())).split('\n')) {
        if (line.startsWith("PWD="))
            return line.mid(4);
    }
    return {};
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void appDirectory_data();
    void appDirectory();
    void bareFileNameResolvesInConfigurationFolder();
    void defaultsWithoutFile();
    void nulEndsAValueInTheConnectionString();
    void valuesAreCutTo99Bytes_data();
    void valuesAreCutTo99Bytes();
    void connectionString_data();
    void connectionString();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void unprotectFallsBackToStoredText_data();
    void unprotectFallsBackToStoredText();
    void passwordOfAnotherUserIsTakenAsWritten();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_folder;
    CString m_file;
};

void TestSettingsFile::init()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    m_file = SettingsFilePath(folderOf(m_folder));
    QFile::remove(QString::fromStdString(m_file.str()));
}

void TestSettingsFile::appDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::newRow("usual") << "/usr/local/bin/Quillory"
                           << "/usr/local/bin/";
    QTest::newRow("folder named like the program") << "/opt/Quillory/bin/Quillory"
                                                   << "/opt/Quillory/bin/";
    QTest::newRow("renamed executable") << "/home/li/工具/Articles"
                                        << "/home/li/工具/";
    QTest::newRow("with an extension") << "/srv/app/Quillory.EXE"
                                       << "/srv/app/";
    QTest::newRow("root folder") << "/Quillory"
                                 << "/";
    QTest::newRow("bare name") << "Quillory"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSettingsFile::appDirectory()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(QString::fromStdString(theApp.GetAppDirectory(CString(path.toStdString())).str()),
             folder);
}

void TestSettingsFile::bareFileNameResolvesInConfigurationFolder()
{
    const CString bare = SettingsFilePath(theApp.GetAppDirectory("Quillory"));
    QCOMPARE(bare.str(), std::string("Login.ini"));
    WriteFileBytes(m_config.filePath("Login.ini"), "[DatabaseConfig]\nServer=from-config\n");
    QCOMPARE(ReadSetting(bare, Settings::kServerKey, Settings::kDefaultServer).str(),
             std::string("from-config"));
    QVERIFY(WriteSetting(bare, Settings::kUserKey, "writer"));
    QCOMPARE(ReadSetting(bare, Settings::kUserKey, Settings::kDefaultUser).str(),
             std::string("writer"));
}

void TestSettingsFile::defaultsWithoutFile()
{
    QCOMPARE(ReadSetting(m_file, Settings::kServerKey, Settings::kDefaultServer).str(),
             std::string("127.0.0.1"));
    QCOMPARE(ReadSetting(m_file, Settings::kDatabaseKey, Settings::kDefaultDatabase).str(),
             std::string(""));
    QCOMPARE(ReadSetting(m_file, Settings::kUserKey, Settings::kDefaultUser).str(),
             std::string("sa"));
    // The built-in password is a setting of the build: 908172 unless configured otherwise.
    const std::string builtIn = QUILLORY_BUILT_IN_PASSWORD;
    QCOMPARE(ReadPassword(m_file).str(), builtIn);
    QCOMPARE(FormatConnectionString("127.0.0.1", "sa", CString(builtIn), "").str(),
             "driver={SQL Server};SERVER=127.0.0.1;UID=sa;PWD=" + builtIn + ";DATABASE=");
}

// A NUL typed into a value ends it, as it ends one read from the file, rather than end the
// connection string and the values after it.
void TestSettingsFile::nulEndsAValueInTheConnectionString()
{
    using namespace std::string_literals;
    QCOMPARE(FormatConnectionString(CString("se\0rver"s), CString("sa\0;UID=other"s),
                                    CString("pw\0d"s), CString("db\0x"s))
                 .str(),
             std::string("driver={SQL Server};SERVER=se;UID=sa;PWD=pw;DATABASE=db"));
}

void TestSettingsFile::valuesAreCutTo99Bytes_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("protect");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("kept");
    const QByteArray ascii(150, 's');
    // Three bytes a character: 40 are 120 bytes, 33 fill 99 exactly.
    const QByteArray chinese = QString(40, QChar(0x6587)).toUtf8();
    const QByteArray chinese99 = QString(33, QChar(0x6587)).toUtf8();
    // After 'x', the 33rd character takes bytes 98 to 100: the cut keeps 'x' and 32 of them.
    const QByteArray split = "x" + chinese;
    const QByteArray split97 = "x" + QString(32, QChar(0x6587)).toUtf8();
    // An emoji takes four bytes: after 96 others it takes bytes 97 to 100, and the cut keeps
    // the 96.
    const QByteArray emoji = QByteArray(96, 'e') + QString::fromUtf8("😀tail").toUtf8();
    QTest::newRow("150-byte server")
        << QByteArray("Server") << false << ascii << QByteArray(99, 's');
    QTest::newRow("server whose emoji would be split at byte 99")
        << QByteArray("Server") << false << emoji << QByteArray(96, 'e');
    QTest::newRow("password whose emoji would be split at byte 99")
        << QByteArray("PWD") << false << emoji << QByteArray(96, 'e');
    QTest::newRow("protected password whose emoji would be split at byte 99")
        << QByteArray("PWD") << true << emoji << QByteArray(96, 'e');
    QTest::newRow("chinese database") << QByteArray("Database") << false << chinese << chinese99;
    QTest::newRow("user whose character would be split at byte 99")
        << QByteArray("User") << false << split << split97;
    QTest::newRow("150-byte ASCII password")
        << QByteArray("PWD") << false << ascii << QByteArray(99, 's');
    QTest::newRow("chinese password") << QByteArray("PWD") << false << chinese << chinese99;
    QTest::newRow("password whose character would be split at byte 99")
        << QByteArray("PWD") << false << split << split97;
    QTest::newRow("protected 150-byte ASCII password")
        << QByteArray("PWD") << true << ascii << QByteArray(99, 's');
    QTest::newRow("protected password whose character would be split at byte 99")
        << QByteArray("PWD") << true << split << split97;
}

void TestSettingsFile::valuesAreCutTo99Bytes()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, protect);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, kept);
    if (protect)
        QVERIFY(WritePassword(m_file, CString(value.toStdString())));
    else
        WriteFileBytes(QString::fromStdString(m_file.str()),
                       "[DatabaseConfig]\n" + key + "=" + value + "\n");
    const CString read =
        key == "PWD" ? ReadPassword(m_file) : ReadSetting(m_file, key.constData(), "");
    QCOMPARE(QByteArray::fromStdString(read.str()), kept);
}

void TestSettingsFile::connectionString_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain values inserted as they are")
        << "db,1433"
        << "secret"
        << "SERVER=db,1433;UID=u;PWD=secret;DATABASE=d";
    QTest::newRow("empty server") << ""
                                  << "p"
                                  << "SERVER=;UID=u;PWD=p;DATABASE=d";
    QTest::newRow("'=' stays unchanged") << "h"
                                         << "a=b"
                                         << "SERVER=h;UID=u;PWD=a=b;DATABASE=d";
    QTest::newRow("';' is braced") << "h"
                                   << "a;DATABASE=master"
                                   << "SERVER=h;UID=u;PWD={a;DATABASE=master};DATABASE=d";
    QTest::newRow("braces braced, closing brace doubled")
        << "h"
        << "{x}y"
        << "SERVER=h;UID=u;PWD={{x}}y};DATABASE=d";
    QTest::newRow("blank-edged value braced") << " h "
                                              << "p"
                                              << "SERVER={ h };UID=u;PWD=p;DATABASE=d";
    QTest::newRow("trailing blank alone braced") << "h"
                                                 << "p "
                                                 << "SERVER=h;UID=u;PWD={p };DATABASE=d";
    QTest::newRow("leading blank alone braced") << "\th"
                                                << "p"
                                                << "SERVER={\th};UID=u;PWD=p;DATABASE=d";
    QTest::newRow("instance name") << "host\\SQLEXPRESS"
                                   << "密码"
                                   << "SERVER=host\\SQLEXPRESS;UID=u;PWD=密码;DATABASE=d";
}

void TestSettingsFile::connectionString()
{
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    const CString text = FormatConnectionString(CString(server.toStdString()), "u",
                                                CString(password.toStdString()), "d");
    QCOMPARE(QString::fromStdString(text.str()), "driver={SQL Server};" + expected);
}

void TestSettingsFile::passwordRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("ascii") << "s3cret;pwd";
    QTest::newRow("chinese") << "中文密码";
    QTest::newRow("empty") << "";
}

void TestSettingsFile::passwordRoundTrip()
{
    QFETCH(QString, password);
    QVERIFY(WritePassword(m_file, CString(password.toStdString())));
    const QByteArray stored = storedPassword(m_file);
    QVERIFY(!stored.contains(password.toUtf8()) || password.isEmpty());
    QVERIFY2(QRegularExpression("^[A-Za-z0-9]+$").match(QString::fromLatin1(stored)).hasMatch(),
             stored.constData());
    QCOMPARE(QString::fromStdString(ReadPassword(m_file).str()), password);
}

void TestSettingsFile::unprotectFallsBackToStoredText_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("hand-written plain password") << QByteArray("handwritten");
    QTest::newRow("tagged but not hex") << QByteArray("Q1zzzz");
    QTest::newRow("tagged hex too short") << QByteArray("Q1abcd");
    QTest::newRow("empty") << QByteArray("");
}

void TestSettingsFile::unprotectFallsBackToStoredText()
{
    QFETCH(QByteArray, stored);
    WriteFileBytes(QString::fromStdString(m_file.str()), "[DatabaseConfig]\nPWD=" + stored + "\n");
    QCOMPARE(QByteArray::fromStdString(ReadPassword(m_file).str()), stored);

    // A protected value with one character changed no longer authenticates.
    QVERIFY(WritePassword(m_file, "original"));
    QByteArray damaged = storedPassword(m_file);
    damaged[damaged.size() - 1] = damaged.endsWith('0') ? '1' : '0';
    WriteFileBytes(QString::fromStdString(m_file.str()), "[DatabaseConfig]\nPWD=" + damaged + "\n");
    QCOMPARE(QByteArray::fromStdString(ReadPassword(m_file).str()), damaged);
}

void TestSettingsFile::passwordOfAnotherUserIsTakenAsWritten()
{
    QVERIFY(WritePassword(m_file, "mine"));
    const QByteArray stored = storedPassword(m_file);
    QTemporaryDir otherUser;
    qputenv("XDG_CONFIG_HOME", otherUser.path().toUtf8());
    QCOMPARE(QByteArray::fromStdString(ReadPassword(m_file).str()), stored);
}

QUILLORY_TEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
