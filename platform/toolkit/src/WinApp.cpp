/*
 * Runs a program around one application object, which registers itself when constructed and so
 * must exist before AfxWinMain starts.
 */
#include "WinApp.h"

#include <cstdio>

#include <QApplication>

#include "FontSubstitution.h"
#include "GraphicalSession.h"
#include "Icon.h"
#include "ModuleFileName.h"
#include "ResourceModule.h"

namespace {

CWinApp* g_app = nullptr;

} // namespace

CWinApp::CWinApp(const char* appName) : m_appName(appName ? appName : ExecutableTitle())
{
    m_pszAppName = m_appName.c_str();
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A later object may have taken the place, and it stays registered.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return FALSE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return LoadIconResource(id);
}

void CWinApp::OnHelp()
{
    // The program ships no help file; the command is answered and does nothing.
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char** argv)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return 1;
    // This comes before QApplication is made, because Qt ends the process itself when it cannot
    // reach a display.
    if (!GraphicalSessionNamed(argc, argv)) {
        std::fprintf(stderr,
                     "%s: needs a graphical session, but neither DISPLAY nor WAYLAND_DISPLAY "
                     "is set\n",
                     app->m_pszAppName);
        return 1;
    }
    QApplication application(argc, argv);
    InstallFontSubstitutions();
    QApplication::setApplicationName(QString::fromUtf8(app->m_pszAppName));
    if (const VersionResource* version = FindVersionResource())
        QApplication::setApplicationVersion(QString::fromUtf8(version->fileVersion));
    // FALSE skips the event loop, as suits a program whose work is over once InitInstance returns;
    // ExitInstance gives the exit code either way.
    if (app->InitInstance())
        QApplication::exec();
    return app->ExitInstance();
}
