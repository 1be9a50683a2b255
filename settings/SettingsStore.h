#pragma once

// Where the settings file is read and written. A program folder this user may write keeps
// "Login.ini" beside the executable, for reading and writing alike; when that file is a link,
// so must the folder of the file it leads to be writable. An installed program's
// folder is not the user's to write: the user's own copy, Login.ini in the program's own
// folder of the configuration folder ($XDG_CONFIG_HOME, else ~/.config), is written instead and
// read first; until it exists the program folder's file, which an administrator may have
// written for everyone, is read.

#include "CString.h"

// The file to read the settings from, for a program folder as GetAppDirectory gives it.
CString SettingsFileForReading(const CString& appDirectory);

// The file to write the settings to; call it when about to write.
CString SettingsFileForWriting(const CString& appDirectory);

// What the file written starts as when there is none yet: for the user's own copy the program
// folder's file, so that what the program does not write stays as it was; empty otherwise.
CString SettingsFileToStartFrom(const CString& appDirectory);
