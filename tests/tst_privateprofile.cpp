// The private-profile functions on small files: what is read, and what a write keeps.

#include <string>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "FileContents.h"
#include "FileSizeLimit.h"
#include "PrivateProfile.h"
#include "TestRun.h"

namespace {

QByteArray get(const QString& path, const char* key, DWORD size = 100,
               const char* section = "DatabaseConfig")
{
    char buffer[1024];
    const DWORD length = GetPrivateProfileStringA(section, key, "<default>", buffer, size,
                                                  path.toUtf8().constData());
    return QByteArray(buffer, static_cast<int>(length));
}

} // namespace

class TestPrivateProfile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void read_data();
    void read();
    void cutsAtBufferOnCharacterBoundary();
    void write_data();
    void write();
    void lineBreakInValueIsRefused_data();
    void lineBreakInValueIsRefused();
    void writeCreatesMissingFileAndFolder();
    void failedWriteReportsAndKeepsOldFile();
    void failedWriteToMissingFileLeavesNone();
    void writeKeepsPermissions_data();
    void writeKeepsPermissions();
    void bareNameLivesInConfigurationFolder();
    void readSaysWhyAFileIsNotRead();
    void commitSaysWhyItFailed();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestPrivateProfile::init()
{
    m_path = m_dir.filePath("Login.ini");
    QFile::remove(m_path);
}

void TestPrivateProfile::read_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("missing file") << QByteArray() << QByteArray("Server")
                                  << QByteArray("<default>");
    QTest::newRow("missing section")
        << QByteArray("[Other]\nServer=x\n") << QByteArray("Server") << QByteArray("<default>");
    QTest::newRow("missing key") << QByteArray("[DatabaseConfig]\nUser=sa\n")
                                 << QByteArray("Server") << QByteArray("<default>");
    QTest::newRow("present, empty value is empty, not the default")
        << QByteArray("[DatabaseConfig]\nServer=\n") << QByteArray("Server") << QByteArray();
    QTest::newRow("blanks around key and value trimmed")
        << QByteArray("[DatabaseConfig]\n  Server  =  db.local  \n") << QByteArray("Server")
        << QByteArray("db.local");
    QTest::newRow("section and key without regard to case")
        << QByteArray("[databaseconfig]\nSERVER=host\n") << QByteArray("server")
        << QByteArray("host");
    QTest::newRow("blanks inside the brackets of the section's header")
        << QByteArray("[ DatabaseConfig ]\nServer=blanks\n") << QByteArray("Server")
        << QByteArray("blanks");
    QTest::newRow("comment line is no key")
        << QByteArray("[DatabaseConfig]\n;Server=commented\nServer=real\n") << QByteArray("Server")
        << QByteArray("real");
    QTest::newRow("CRLF line ends") << QByteArray("[DatabaseConfig]\r\nServer=crlf\r\nUser=u\r\n")
                                    << QByteArray("Server") << QByteArray("crlf");
    QTest::newRow("first of duplicate keys wins")
        << QByteArray("[DatabaseConfig]\nServer=first\nServer=second\n") << QByteArray("Server")
        << QByteArray("first");
    QTest::newRow("first of duplicate sections wins")
        << QByteArray("[DatabaseConfig]\nUser=a\n[DatabaseConfig]\nServer=late\n")
        << QByteArray("Server") << QByteArray("<default>");
    QTest::newRow("key of another section is not read")
        << QByteArray("[Other]\nServer=other\n[DatabaseConfig]\nUser=u\n") << QByteArray("Server")
        << QByteArray("<default>");
    QTest::newRow("value keeps '=' and ';' inside")
        << QByteArray("[DatabaseConfig]\nPWD=a=b;c\n") << QByteArray("PWD") << QByteArray("a=b;c");
    QTest::newRow("lines without '=' are passed over")
        << QByteArray("[DatabaseConfig]\njunk line\nServer=ok\n") << QByteArray("Server")
        << QByteArray("ok");
    QTest::newRow("binary garbage gives the default")
        << QByteArray("\x00\xff\xfe[\x01\x02=\x03\n\xc3\x28]]\n", 14) << QByteArray("Server")
        << QByteArray("<default>");
    QTest::newRow("last line without line end")
        << QByteArray("[DatabaseConfig]\nServer=end") << QByteArray("Server") << QByteArray("end");
}

void TestPrivateProfile::read()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    if (!contents.isNull())
        WriteFileBytes(m_path, contents);
    QCOMPARE(get(m_path, key.constData()), expected);
}

void TestPrivateProfile::cutsAtBufferOnCharacterBoundary()
{
    const QByteArray ascii(150, 'a');
    // 33 Chinese characters of three bytes each are 99 bytes; one more makes 102.
    const QByteArray chinese = QString(34, QChar(0x4E2D)).toUtf8();
    const QByteArray shifted = "x" + chinese;
    WriteFileBytes(m_path,
                   "[DatabaseConfig]\nA=" + ascii + "\nC=" + chinese + "\nS=" + shifted + "\n");

    QCOMPARE(get(m_path, "A"), ascii.left(99));
    QCOMPARE(get(m_path, "C"), chinese.left(99));
    // 'x' and 32 whole characters: 97 bytes, never a split character.
    QCOMPARE(get(m_path, "S"), shifted.left(97));
    QCOMPARE(get(m_path, "A", 1), QByteArray());
}

void TestPrivateProfile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("replaces the first occurrence, keeps the rest byte for byte")
        << QByteArray("; settings\n[Other]\nServer=keep\n\n[DatabaseConfig]\n  server = old \n"
                      "Server=second\nExtra=1\n")
        << QByteArray("Server") << QByteArray("new")
        << QByteArray("; settings\n[Other]\nServer=keep\n\n[DatabaseConfig]\nServer=new\n"
                      "Server=second\nExtra=1\n");
    QTest::newRow("adds a missing key after the section's last line")
        << QByteArray("[DatabaseConfig]\nServer=s\n\n[Other]\nx=1\n") << QByteArray("User")
        << QByteArray("sa") << QByteArray("[DatabaseConfig]\nServer=s\nUser=sa\n\n[Other]\nx=1\n");
    QTest::newRow("adds a key to a section with blanks inside its header's brackets")
        << QByteArray("[ DatabaseConfig ]\nServer=s\n") << QByteArray("User") << QByteArray("u")
        << QByteArray("[ DatabaseConfig ]\nServer=s\nUser=u\n");
    QTest::newRow("adds a missing section at the end")
        << QByteArray("[Other]\nx=1") << QByteArray("Server") << QByteArray("h")
        << QByteArray("[Other]\nx=1\n[DatabaseConfig]\nServer=h\n");
    QTest::newRow("adds a key after a last line without line end")
        << QByteArray("[DatabaseConfig]\nServer=s") << QByteArray("User") << QByteArray("sa")
        << QByteArray("[DatabaseConfig]\nServer=s\nUser=sa\n");
    QTest::newRow("adds a key after a last CRLF-file line without line end")
        << QByteArray("[DatabaseConfig]\r\nServer=s") << QByteArray("User") << QByteArray("sa")
        << QByteArray("[DatabaseConfig]\r\nServer=s\r\nUser=sa\r\n");
    QTest::newRow("replaces a key on a last line without line end")
        << QByteArray("[DatabaseConfig]\nUser=u\nServer=old") << QByteArray("Server")
        << QByteArray("new") << QByteArray("[DatabaseConfig]\nUser=u\nServer=new");
    QTest::newRow("keeps CRLF line ends")
        << QByteArray("[DatabaseConfig]\r\nServer=a\r\n") << QByteArray("User") << QByteArray("u")
        << QByteArray("[DatabaseConfig]\r\nServer=a\r\nUser=u\r\n");
    QTest::newRow("empty value stays as a key with nothing after '='")
        << QByteArray("[DatabaseConfig]\nServer=a\n") << QByteArray("Server") << QByteArray()
        << QByteArray("[DatabaseConfig]\nServer=\n");
    QTest::newRow("keeps lines it cannot read")
        << QByteArray("\x01garbage\n[DatabaseConfig]\nno equals here\n") << QByteArray("PWD")
        << QByteArray("p") << QByteArray("\x01garbage\n[DatabaseConfig]\nno equals here\nPWD=p\n");
}

void TestPrivateProfile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    WriteFileBytes(m_path, before);
    QCOMPARE(WritePrivateProfileStringA("DatabaseConfig", key.constData(), value.constData(),
                                        m_path.toUtf8().constData()),
             TRUE);
    QCOMPARE(ReadFileBytes(m_path), after);
    QCOMPARE(get(m_path, key.constData()), value);
}

void TestPrivateProfile::lineBreakInValueIsRefused_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("line feed") << QByteArray("a\nServer=b");
    QTest::newRow("lone CR") << QByteArray("a\rServer=b");
    QTest::newRow("CR LF") << QByteArray("a\r\nServer=b");
}

// On its own line the rest would be read as a key of its own.
void TestPrivateProfile::lineBreakInValueIsRefused()
{
    QFETCH(QByteArray, value);
    const QByteArray old = "[DatabaseConfig]\nUser=u\n";
    WriteFileBytes(m_path, old);
    QCOMPARE(WritePrivateProfileStringA("DatabaseConfig", "User", value.constData(),
                                        m_path.toUtf8().constData()),
             FALSE);
    QCOMPARE(ReadFileBytes(m_path), old);

    // In an update of several keys, it fails the whole update.
    PrivateProfileUpdate update(m_path.toUtf8().constData());
    QCOMPARE(update.WriteString("DatabaseConfig", "Server", "s"), TRUE);
    QCOMPARE(update.WriteString("DatabaseConfig", "User", value.constData()), FALSE);
    QCOMPARE(update.WriteString("DatabaseConfig", "PWD", "p"), FALSE);
    QCOMPARE(update.Commit(), FALSE);
    QCOMPARE(ReadFileBytes(m_path), old);
}

void TestPrivateProfile::writeCreatesMissingFileAndFolder()
{
    const QString path = m_dir.filePath("new/folder/Login.ini");
    QCOMPARE(WritePrivateProfileStringA("DatabaseConfig", "Server", "s", path.toUtf8()), TRUE);
    QCOMPARE(WritePrivateProfileStringA("DatabaseConfig", "User", "", path.toUtf8()), TRUE);
    QCOMPARE(ReadFileBytes(path), QByteArray("[DatabaseConfig]\nServer=s\nUser=\n"));
}

void TestPrivateProfile::failedWriteReportsAndKeepsOldFile()
{
    // Root passes permission bits, so the failures are ones root meets too.
    WriteFileBytes(m_dir.filePath("plainfile"), "x");
    const QByteArray throughFile = m_dir.filePath("plainfile/Login.ini").toUtf8();
    QCOMPARE(WritePrivateProfileStringA("DatabaseConfig", "Server", "s", throughFile), FALSE);

    // A full disk: the file-size limit stops the new text half-way.
    const QByteArray old = "[DatabaseConfig]\nServer=old\n";
    WriteFileBytes(m_path, old);
    BOOL written = TRUE;
    {
        const FileSizeLimit limit(64);
        written =
            WritePrivateProfileStringA("DatabaseConfig", "Server", QByteArray(200, 'z').constData(),
                                       m_path.toUtf8().constData());
    }

    QCOMPARE(written, FALSE);
    QCOMPARE(ReadFileBytes(m_path), old);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"Login.ini", "plainfile"}));
}

void TestPrivateProfile::failedWriteToMissingFileLeavesNone()
{
    // The update makes the file to hold its lock; a write that fails must not leave it there.
    const QTemporaryDir folder;
    BOOL written = TRUE;
    {
        const FileSizeLimit limit(16);
        written = WritePrivateProfileStringA("DatabaseConfig", "Server", "a value too long to fit",
                                             folder.filePath("Login.ini").toUtf8().constData());
    }

    QCOMPARE(written, FALSE);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestPrivateProfile::writeKeepsPermissions_data()
{
    // 0600 is also the mode the replacing file is made with, so it alone would show nothing.
    QTest::addColumn<int>("mode");
    QTest::newRow("0600") << 0600;
    QTest::newRow("0644") << 0644;
    QTest::newRow("0640") << 0640;
}

void TestPrivateProfile::writeKeepsPermissions()
{
    QFETCH(int, mode);
    WriteFileBytes(m_path, "[DatabaseConfig]\n");
    QCOMPARE(chmod(QFile::encodeName(m_path), mode_t(mode)), 0);
    QVERIFY(WritePrivateProfileStringA("DatabaseConfig", "Server", "s", m_path.toUtf8()));
    QCOMPARE(ReadFileBytes(m_path), QByteArray("[DatabaseConfig]\nServer=s\n"));
    struct stat info
    {
    };
    QCOMPARE(stat(QFile::encodeName(m_path), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(mode));
}

void TestPrivateProfile::bareNameLivesInConfigurationFolder()
{
    QTemporaryDir config;
    const auto restore = qScopeGuard([previous = qgetenv("XDG_CONFIG_HOME")] {
        if (previous.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previous);
    });
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QVERIFY(WritePrivateProfileStringA("DatabaseConfig", "Server", "bare", "Login.ini"));
    QCOMPARE(ReadFileBytes(config.filePath("Login.ini")),
             QByteArray("[DatabaseConfig]\nServer=bare\n"));
    QCOMPARE(get("Login.ini", "Server"), QByteArray("bare"));
}

// A file too long to be read whole gives the defaults, and says so; a missing one is no failure.
void TestPrivateProfile::readSaysWhyAFileIsNotRead()
{
    char buffer[100];
    std::string cause = "left from before";
    QCOMPARE(ReadPrivateProfileString("DatabaseConfig", "Server", "<default>", buffer,
                                      sizeof buffer, m_path.toUtf8().constData(), cause),
             DWORD(9));
    QCOMPARE(cause, std::string());

    WriteFileBytes(m_path, "[DatabaseConfig]\nServer=" + QByteArray(8 << 20, 'x') + "\n");
    QCOMPARE(ReadPrivateProfileString("DatabaseConfig", "Server", "<default>", buffer,
                                      sizeof buffer, m_path.toUtf8().constData(), cause),
             DWORD(9));
    QCOMPARE(QByteArray(buffer), QByteArray("<default>"));
    QCOMPARE(cause, std::string("it is longer than a settings file may be"));

    WriteFileBytes(m_path, "[DatabaseConfig]\nServer=s\n");
    QCOMPARE(ReadPrivateProfileString("DatabaseConfig", "Server", "<default>", buffer,
                                      sizeof buffer, m_path.toUtf8().constData(), cause),
             DWORD(1));
    QCOMPARE(cause, std::string());
}

// In the system's words; the file stays as it was.
void TestPrivateProfile::commitSaysWhyItFailed()
{
    const QByteArray old = "[DatabaseConfig]\nUser=u\n";
    WriteFileBytes(m_path, old);
    QCOMPARE(chmod(m_path.toUtf8().constData(), 0444), 0);
    const auto writable = qScopeGuard([&] { chmod(m_path.toUtf8().constData(), 0644); });
    std::string cause;
    {
        PrivateProfileUpdate update(m_path.toUtf8().constData());
        update.WriteString("DatabaseConfig", "User", "new");
        QCOMPARE(update.Commit(&cause), FALSE);
    }
    QCOMPARE(cause, std::string("Permission denied"));

    QCOMPARE(chmod(m_path.toUtf8().constData(), 0644), 0);
    {
        PrivateProfileUpdate update(m_path.toUtf8().constData());
        update.WriteString("DatabaseConfig", "User", "two\nlines");
        QCOMPARE(update.Commit(&cause), FALSE);
    }
    QCOMPARE(cause, std::string("Invalid argument"));
    QCOMPARE(ReadFileBytes(m_path), old);
}

QUILLORY_TEST_GUILESS_MAIN(TestPrivateProfile)
#include "tst_privateprofile.moc"
