#pragma once

// The language of the texts that the toolkit supplies itself (an edit's context menu, the
// buttons of its standard dialogs), which the program names whatever the user's locale.

#include "WinTypes.h"

// The languages are given by name, such as "zh-CN".
constexpr DWORD MUI_LANGUAGE_NAME = 0x8;

// Takes the first of the languages that the toolkit has texts in; languages is a list of names
// each ended by a NUL, the list by an empty name. Sets *count to the number of names in the
// list. FALSE when the toolkit has texts in none of them, or has not started yet (it has once
// the application object's InitInstance runs); its texts then stay as they were.
BOOL SetThreadPreferredUILanguages(DWORD flags, const char16_t* languages, ULONG* count);
