// The per-user key behind the protected password.

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "DataProtection.h"
#include "TestRun.h"
#include "UserConfigDir.h"
#include "UserKeyFile.h"

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

class TestDataProtection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstProtectionMakesPrivateKey();
    void keyLivesInTheFolderTheProgramNames();
    void unprotectMakesNoKey();
    void roundTripAndTamper();
    void refusesKeyOthersCanUse_data();
    void refusesKeyOthersCanUse();
    void refusesKeyOfAnotherLength_data();
    void refusesKeyOfAnotherLength();
    void refusesKeyOfAnotherUser();

private:
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestDataProtection::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestDataProtection::firstProtectionMakesPrivateKey()
{
    std::string sealed;
    QVERIFY(ProtectUserData("p", sealed));
    QCOMPARE(UserKeyPath(), m_config->path().toStdString() + "/Quillory/user.key");
    QCOMPARE(modeOf(UserKeyPath()), mode_t(0600));
    QCOMPARE(modeOf(m_config->path().toStdString() + "/Quillory"), mode_t(0700));
    QFile key(QString::fromStdString(UserKeyPath()));
    QCOMPARE(key.size(), 32);

    std::string again;
    QVERIFY(ProtectUserData("p", again));
    QVERIFY(again != sealed); // a fresh nonce each time
    std::string plain;
    QVERIFY(UnprotectUserData(sealed, plain));
    QCOMPARE(plain, std::string("p"));
}

// The platform keeps no folder of its own: another program names another one.
void TestDataProtection::keyLivesInTheFolderTheProgramNames()
{
    SetProgramFolderName("Another Program");
    std::string sealed;
    const bool protectedData = ProtectUserData("p", sealed);
    const std::string keyPath = UserKeyPath();
    SetProgramFolderName("Quillory");
    QVERIFY(protectedData);
    QCOMPARE(keyPath, m_config->path().toStdString() + "/Another Program/user.key");
    QVERIFY(QFile::exists(QString::fromStdString(keyPath)));
    QVERIFY(!QFile::exists(m_config->path() + "/Quillory"));
}

void TestDataProtection::unprotectMakesNoKey()
{
    std::string plain;
    QVERIFY(!UnprotectUserData(std::string(64, 'x'), plain));
    QVERIFY(!QFile::exists(QString::fromStdString(UserKeyPath())));
}

void TestDataProtection::roundTripAndTamper()
{
    std::string sealed;
    QVERIFY(ProtectUserData("中文密码", sealed));
    std::string plain;
    QVERIFY(UnprotectUserData(sealed, plain));
    QCOMPARE(plain, std::string("中文密码"));
    sealed.back() ^= 1;
    QVERIFY(!UnprotectUserData(sealed, plain));
}

void TestDataProtection::refusesKeyOthersCanUse_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("0644, everyone reads") << 0644;
    QTest::newRow("0640, the group reads") << 0640;
    QTest::newRow("0660, the group writes") << 0660;
    QTest::newRow("0604, others read") << 0604;
    QTest::newRow("0602, others write") << 0602;
    QTest::newRow("0610, the group runs it") << 0610;
}

void TestDataProtection::refusesKeyOthersCanUse()
{
    QFETCH(int, mode);
    std::string sealed;
    QVERIFY(ProtectUserData("p", sealed));
    QCOMPARE(chmod(UserKeyPath().c_str(), mode_t(mode)), 0);
    QCOMPARE(modeOf(UserKeyPath()), mode_t(mode));
    std::string plain;
    QVERIFY(!UnprotectUserData(sealed, plain));
    QVERIFY(!ProtectUserData("p", sealed));
}

void TestDataProtection::refusesKeyOfAnotherLength_data()
{
    // The key's own 32 bytes stay at the start of the longer files.
    QTest::addColumn<QByteArray>("appended");
    QTest::addColumn<int>("kept");
    QTest::newRow("one byte longer") << QByteArray("x") << 32;
    QTest::newRow("twice as long") << QByteArray(32, 'x') << 32;
    QTest::newRow("one byte shorter") << QByteArray() << 31;
}

// A key file of another length is no key this program wrote: not used by its first 32 bytes,
// and not replaced by a new key either.
void TestDataProtection::refusesKeyOfAnotherLength()
{
    QFETCH(QByteArray, appended);
    QFETCH(int, kept);
    std::string sealed;
    QVERIFY(ProtectUserData("p", sealed));
    const QString path = QString::fromStdString(UserKeyPath());
    QFile key(path);
    QVERIFY(key.open(QIODevice::ReadWrite));
    const QByteArray changed = key.readAll().left(kept) + appended;
    QVERIFY(key.resize(0));
    QCOMPARE(key.write(changed), qint64(changed.size()));
    key.close();
    QCOMPARE(modeOf(UserKeyPath()), mode_t(0600));

    std::string plain;
    QVERIFY(!UnprotectUserData(sealed, plain));
    QVERIFY(!ProtectUserData("p", sealed));
    QVERIFY(key.open(QIODevice::ReadOnly));
    QCOMPARE(key.readAll(), changed);
}

void TestDataProtection::refusesKeyOfAnotherUser()
{
    if (geteuid() != 0)
        QSKIP("giving the key file to another user needs root");
    std::string sealed;
    QVERIFY(ProtectUserData("p", sealed));
    QCOMPARE(chown(UserKeyPath().c_str(), 65534, 65534), 0);
    std::string plain;
    QVERIFY(!UnprotectUserData(sealed, plain));
    QVERIFY(!ProtectUserData("p", sealed));
}

QUILLORY_TEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
