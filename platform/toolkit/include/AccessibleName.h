#pragma once

// The name that a screen reader reads for a control which no label names, such as a list.

class CWnd;

void SetAccessibleName(CWnd& window, const char* name);
