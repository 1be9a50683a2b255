#include "XSession.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStartTimeout = std::chrono::seconds(30);

// The command that runs each window manager. xfwm4 reads its settings through xfconf, which
// it reaches over a D-Bus session of its own.
std::vector<std::string> commandFor(const std::string& windowManager)
{
    if (windowManager == "xfwm4")
        return {"dbus-run-session", "--", "xfwm4", "--compositor=off"};
    return {windowManager};
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The child runs in a process group of its own, which the session ends whole, and is ended
// with the test should the test die first. Its output goes to log, beside the test.
pid_t spawn(const std::vector<std::string>& command, const char* log, int keepOpen = -1)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int output = open(log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output >= 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
    }
    if (keepOpen >= 0)
        fcntl(keepOpen, F_SETFD, 0);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

void end(pid_t& group)
{
    if (group <= 0)
        return;
    kill(-group, SIGTERM);
    waitpid(group, nullptr, 0);
    group = -1;
}

// Waits until fd is readable or the deadline passes.
bool readable(int fd, Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    pollfd wanted{fd, POLLIN, 0};
    return poll(&wanted, 1, static_cast<int>(left)) > 0;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
}

bool hasProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ANY, 0, 1), nullptr);
    const bool has = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return has;
}

// Whether any event had come.
bool takeQueuedEvents(xcb_connection_t* connection)
{
    bool taken = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        std::free(event);
        taken = true;
    }
    return taken;
}

// The server keeps the root window's resources after this connection closes (Xvfb runs with
// -noreset), for every program that connects later.
void setResolutionResource(const std::string& display, int dpi)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, screen->root, XCB_ATOM_RESOURCE_MANAGER,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(resources.size()),
                        resources.data());
    // A round trip, so that the property is set before the connection closes.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}

} // namespace

XSession::XSession(const std::string& windowManager, int dpi)
{
    const std::vector<std::string> command = commandFor(windowManager);
    for (const std::string& program : {std::string("Xvfb"), command.front(), windowManager}) {
        if (!onPath(program)) {
            m_failure = program + " is not installed; scripts/setup --tests installs it";
            return;
        }
    }
    if (startServer(dpi) && startWindowManager(windowManager))
        waitForWindowManager();
}

XSession::~XSession()
{
    end(m_windowManager);
    end(m_server);
}

const std::string& XSession::failure() const
{
    return m_failure;
}

// Xvfb picks a free display and writes its number on a pipe. Its screen has the resolution
// given, and the resource Xft.dpi says it as a desktop set to that scale does: the window
// manager's fonts and Qt's scale follow it.
bool XSession::startServer(int dpi)
{
    std::array<int, 2> pipe{};
    if (pipe2(pipe.data(), O_CLOEXEC) != 0) {
        m_failure = "no pipe for Xvfb's display number";
        return false;
    }
    m_server = spawn({"Xvfb", "-displayfd", std::to_string(pipe[1]), "-screen", "0", "1280x1024x24",
                      "-dpi", std::to_string(dpi), "-nolisten", "tcp", "-noreset"},
                     "xvfb.log", pipe[1]);
    close(pipe[1]);
    std::string number;
    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    char c = 0;
    while (readable(pipe[0], deadline) && read(pipe[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(pipe[0]);
    if (number.empty()) {
        m_failure = "Xvfb did not start (see xvfb.log)";
        return false;
    }
    m_display = ":" + number;
    setenv("DISPLAY", m_display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setResolutionResource(m_display, dpi);
    return true;
}

bool XSession::startWindowManager(const std::string& windowManager)
{
    m_windowManager = spawn(commandFor(windowManager), "windowmanager.log");
    return m_windowManager > 0;
}

// A window manager names its check window on the root window once it manages the screen.
// Reading a reply, xcb also takes in the events that came after it, which then wait in its
// queue and no longer on the socket: the queue is emptied before each wait on the socket, and
// the property looked at again after every event.
bool XSession::waitForWindowManager()
{
    xcb_connection_t* connection = xcb_connect(m_display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &events);
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    const Clock::time_point deadline = Clock::now() + kStartTimeout;
    bool running = hasProperty(connection, screen->root, check);
    while (!running && (takeQueuedEvents(connection) ||
                        readable(xcb_get_file_descriptor(connection), deadline)))
        running = hasProperty(connection, screen->root, check);
    xcb_disconnect(connection);
    if (!running)
        m_failure = "the window manager did not take the screen (see windowmanager.log)";
    return running;
}
