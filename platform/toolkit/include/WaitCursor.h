#pragma once

// The wait cursor over every window of the program for as long as the object lives: shown
// when it is made, the previous cursor back when it goes, on whatever path the scope ends.

class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};
