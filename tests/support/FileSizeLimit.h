#pragma once

// A full disk, as root meets it too: while the object lives, no file of the process may grow
// beyond the given size. The signal a write past it raises keeps its default action, which
// ends the process: the code under test must keep it from doing so, and report the failed
// write instead.

#include <csignal>

#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};
