#pragma once

// A home folder of the test's own where the password database gives the user's home, for what
// reads the home folder from there rather than from HOME (FreeTDS its ~/.freetds.conf): a test
// writes there, never into the real home of whoever runs it. The test process first enters a
// user and a mount namespace of its own, in which it is root (EnterOwnNamespaces, from the test
// object's initMain, while it is still the process's only thread); the object then binds, in
// that namespace alone, a copy of /etc/passwd that names a scratch folder as the user's home
// over the real one, for as long as it lives. bound() tells whether it could, and why() why
// not.

#include <QString>
#include <QTemporaryDir>

class ScratchPasswordHome
{
public:
    static void EnterOwnNamespaces();

    ScratchPasswordHome();
    ~ScratchPasswordHome();
    ScratchPasswordHome(const ScratchPasswordHome&) = delete;
    ScratchPasswordHome& operator=(const ScratchPasswordHome&) = delete;

    bool bound() const;
    QString why() const;
    // The home folder that the password database gives for the user while the object lives.
    QString path() const;

private:
    QString bind();

    QTemporaryDir m_folder;
    bool m_bound = false;
    QString m_why;
};
