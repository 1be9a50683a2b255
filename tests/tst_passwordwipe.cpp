// The plain password's working copies on the way into and out of its protected form are wiped
// before their memory is freed. This program's own allocator looks into every block that is
// freed while a password is saved or read.

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>

#include <QTemporaryDir>
#include <QTest>

#include "PasswordSetting.h"
#include "SettingsFile.h"
#include "TestRun.h"

namespace {

// Long enough that no copy fits inside a string object itself: every copy is a block of its own.
constexpr char kPassword[] = "wipe-me:0123456789abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRSTU";

std::atomic<bool> g_watching = false;
std::atomic<int> g_freedWithPassword = 0;

void* allocate(std::size_t size)
{
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void release(void* block) noexcept
{
    if (block && g_watching &&
        memmem(block, malloc_usable_size(block), kPassword, sizeof kPassword - 1))
        ++g_freedWithPassword;
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}

void* operator new[](std::size_t size)
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    release(block);
}

void operator delete[](void* block) noexcept
{
    release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

class TestPasswordWipe : public QObject
{
    Q_OBJECT

private slots:
    void savedAndReadPasswordLeavesNoCopyInFreedMemory();
};

void TestPasswordWipe::savedAndReadPasswordLeavesNoCopyInFreedMemory()
{
    static_assert(sizeof kPassword - 1 < 99, "the password must survive the 99-byte cut");
    QTemporaryDir config;
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const CString file((folder.path() + "/Login.ini").toStdString());
    const CString password(kPassword);

    g_freedWithPassword = 0;
    g_watching = true;
    const bool saved = WritePassword(file, password);
    const CString read = ReadPassword(file);
    g_watching = false;

    QVERIFY(saved);
    QCOMPARE(read.str(), password.str());
    QCOMPARE(g_freedWithPassword.load(), 0);
}

QUILLORY_TEST_GUILESS_MAIN(TestPasswordWipe)
#include "tst_passwordwipe.moc"
