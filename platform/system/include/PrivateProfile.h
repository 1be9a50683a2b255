#pragma once

// Private-profile (INI) files: "[section]" headers followed by "key=value" lines. Sections and
// keys match without regard to ASCII case and the first occurrence wins; blanks around keys and
// values are trimmed, then double quotes around a value taken off (the writer quotes a value
// that would otherwise lose its blanks or quotes); a NUL byte ends a value; lines starting
// with ';' are comments. Lines end in "\r\n", "\n" or a lone "\r"; a UTF-8 byte-order mark at
// the start is passed over. A path without a folder is looked up in the user's configuration
// folder.
//
// Only a regular file is read, and only one of at most 8 MB: anything else counts as missing,
// a longer file too, since read in part it would lose the keys past the part read.

#include <memory>
#include <string>

#include "WinTypes.h"

class AtomicFileUpdate;

// Copies the key's value, or defaultValue when the file, section or key is missing, into buffer,
// cut to size - 1 bytes on a character boundary. Returns the number of bytes copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);

// The same, saying in cause why a file that is there was not read: one too long to be read
// whole, one that the system will not read ("Permission denied", "Is a directory"), or one
// that is not a regular file; cause is left empty when the file was read or is missing.
DWORD ReadPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName, std::string& cause);

// Sets the key to value, creating the file and the section when missing; every other line is
// kept byte for byte, and so is the file's line ending. The file is replaced atomically, under
// a lock that other writers wait for; a symbolic link is followed to the file it names.
// Returns FALSE, leaving the file as it was, when it cannot be written: it is read-only, no
// regular file, or longer than the part that is read, before or after the change.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// Keys set in one replacement of a profile file, for a caller that must not leave some of them
// written when another cannot be: WriteString sets a key in the file's image in memory, and
// Commit replaces the file with the image once, as WritePrivateProfileStringA replaces it. The
// file is locked from construction until the object goes. A file that is missing at
// construction starts as the contents of startFrom, when that file is given and can be read
// whole, else empty; and it stays missing unless Commit succeeds.
class PrivateProfileUpdate
{
public:
    explicit PrivateProfileUpdate(LPCSTR fileName, LPCSTR startFrom = nullptr);
    PrivateProfileUpdate(const PrivateProfileUpdate&) = delete;
    PrivateProfileUpdate& operator=(const PrivateProfileUpdate&) = delete;
    ~PrivateProfileUpdate();

    // FALSE when the file cannot be written, or the value holds a line break; the update then
    // fails as a whole.
    BOOL WriteString(LPCSTR section, LPCSTR key, LPCSTR value);
    // FALSE, leaving the file as it was, when it cannot be written, a WriteString failed, or
    // the new contents are longer than the part that is read; cause, when given, then says why
    // in the system's words ("Permission denied" for a file whose mode forbids writing, "Is a
    // directory" for a folder in its place, "File too large" for a file too long, "Invalid
    // argument" for a value that cannot be kept, or the words for the system call that failed).
    BOOL Commit(std::string* cause = nullptr);

private:
    bool replaceFile(int& failure);

    struct Image;
    std::unique_ptr<AtomicFileUpdate> m_update;
    std::unique_ptr<Image> m_image;
};
