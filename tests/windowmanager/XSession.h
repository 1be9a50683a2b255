#pragma once

// An X server of its own (Xvfb) with a window manager on it, for a test that must see what a
// desktop does to the program's windows: their frames, title bars and fonts.

#include <string>

#include <sys/types.h>

class XSession
{
public:
    // Starts Xvfb with a screen of the given resolution, which the window manager's fonts and
    // Qt's scale follow, then the window manager, and waits until it manages the screen; sets
    // DISPLAY for the program's windows. Whatever went wrong is in failure().
    XSession(const std::string& windowManager, int dpi);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty once the window manager runs, else why it does not.
    const std::string& failure() const;

private:
    bool startServer(int dpi);
    bool startWindowManager(const std::string& windowManager);
    bool waitForWindowManager();

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    std::string m_display;
    std::string m_failure;
};
