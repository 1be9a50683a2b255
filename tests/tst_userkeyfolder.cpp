// The folder of the per-user key, and a key file that is no file: a key is used only from a
// private folder of the user's own, and nothing blocks on a key that is not a regular file.

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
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

class TestUserKeyFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void configurationFolderFollowsTheXdgRules_data();
    void configurationFolderFollowsTheXdgRules();
    void ownFolderWithWiderPermissionsIsTightened_data();
    void ownFolderWithWiderPermissionsIsTightened();
    void folderOfAnotherUserIsRefused_data();
    void folderOfAnotherUserIsRefused();
    void keyThatIsAFifoDoesNotBlock();

private:
    std::string keyFolder() const;

    std::unique_ptr<QTemporaryDir> m_config;
};

void TestUserKeyFolder::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

void TestUserKeyFolder::configurationFolderFollowsTheXdgRules_data()
{
    // "<unset>" leaves the variable out; the user database's home stands in for an unusable
    // HOME.
    const QByteArray databaseHome = getpwuid(geteuid())->pw_dir;
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("absolute XDG_CONFIG_HOME")
        << QByteArray("/srv/li/config") << QByteArray("/home/li") << QByteArray("/srv/li/config");
    QTest::newRow("relative XDG_CONFIG_HOME is ignored")
        << QByteArray("li/config") << QByteArray("/home/li") << QByteArray("/home/li/.config");
    QTest::newRow("empty XDG_CONFIG_HOME is ignored")
        << QByteArray("") << QByteArray("/home/li") << QByteArray("/home/li/.config");
    QTest::newRow("no XDG_CONFIG_HOME")
        << QByteArray("<unset>") << QByteArray("/home/li") << QByteArray("/home/li/.config");
    QTest::newRow("empty HOME gives no /.config")
        << QByteArray("<unset>") << QByteArray("") << databaseHome + "/.config";
    QTest::newRow("no HOME") << QByteArray("<unset>") << QByteArray("<unset>")
                             << databaseHome + "/.config";
}

void TestUserKeyFolder::configurationFolderFollowsTheXdgRules()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, folder);
    const auto restore = qScopeGuard([previous = qgetenv("HOME")] { qputenv("HOME", previous); });
    for (const auto& [name, value] :
         {std::pair{"XDG_CONFIG_HOME", xdgConfigHome}, std::pair{"HOME", home}}) {
        if (value == "<unset>")
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QCOMPARE(QByteArray::fromStdString(UserConfigDir()), folder);
    QCOMPARE(QByteArray::fromStdString(UserKeyPath()), folder + "/Quillory/user.key");
}

std::string TestUserKeyFolder::keyFolder() const
{
    return m_config->path().toStdString() + "/Quillory";
}

void TestUserKeyFolder::ownFolderWithWiderPermissionsIsTightened_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("keyBefore");
    QTest::newRow("made by a umask of 022, no key yet") << 0755 << false;
    QTest::newRow("open to everyone, no key yet") << 0777 << false;
    QTest::newRow("open to the group, key in it") << 0770 << true;
    QTest::newRow("open to everyone, key in it") << 0777 << true;
}

void TestUserKeyFolder::ownFolderWithWiderPermissionsIsTightened()
{
    QFETCH(int, mode);
    QFETCH(bool, keyBefore);
    std::string sealed;
    if (keyBefore)
        QVERIFY(ProtectUserData("before", sealed));
    else
        QCOMPARE(mkdir(keyFolder().c_str(), 0700), 0);
    QCOMPARE(chmod(keyFolder().c_str(), static_cast<mode_t>(mode)), 0);

    std::string plain;
    if (keyBefore) {
        QVERIFY(UnprotectUserData(sealed, plain));
        QCOMPARE(plain, std::string("before"));
    } else {
        QVERIFY(ProtectUserData("after", sealed));
        QVERIFY(UnprotectUserData(sealed, plain));
        QCOMPARE(plain, std::string("after"));
    }
    QCOMPARE(modeOf(keyFolder()), mode_t(0700));
    QCOMPARE(modeOf(UserKeyPath()), mode_t(0600));
}

void TestUserKeyFolder::folderOfAnotherUserIsRefused_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("others may write in it") << 0777;
    QTest::newRow("private to that user") << 0700;
}

void TestUserKeyFolder::folderOfAnotherUserIsRefused()
{
    QFETCH(int, mode);
    if (geteuid() != 0)
        QSKIP("giving the key folder to another user needs root");
    std::string sealed;
    QVERIFY(ProtectUserData("p", sealed));
    QCOMPARE(chown(keyFolder().c_str(), 65534, 65534), 0);
    QCOMPARE(chmod(keyFolder().c_str(), static_cast<mode_t>(mode)), 0);

    std::string plain;
    QVERIFY(!UnprotectUserData(sealed, plain));
    QVERIFY(!ProtectUserData("p", sealed));
    QCOMPARE(modeOf(keyFolder()), mode_t(mode));
}

void TestUserKeyFolder::keyThatIsAFifoDoesNotBlock()
{
    QCOMPARE(mkdir(keyFolder().c_str(), 0700), 0);
    QCOMPARE(mkfifo(UserKeyPath().c_str(), 0600), 0);

    std::atomic<bool> done = false;
    bool unprotected = true;
    bool protectedAnew = true;
    std::thread user([&] {
        std::string plain;
        std::string sealed;
        unprotected = UnprotectUserData(std::string(64, 'x'), plain);
        protectedAnew = ProtectUserData("p", sealed);
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, 20000);
    if (!finished) {
        // Let a reader blocked on the FIFO go, so that the thread can end.
        for (int i = 0; i < 2; ++i) {
            const int writer = open(UserKeyPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                close(writer);
            if (QTest::qWaitFor([&] { return done.load(); }, 1000))
                break;
        }
    }
    user.join();
    QVERIFY2(finished, "reading the key blocked on a FIFO");
    QVERIFY(!unprotected);
    QVERIFY(!protectedAnew);
}

QUILLORY_TEST_GUILESS_MAIN(TestUserKeyFolder)
#include "tst_userkeyfolder.moc"
