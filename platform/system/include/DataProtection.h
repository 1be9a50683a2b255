#pragma once

// The per-user data-protection service: bytes sealed under a key that only this user can read.
// The key is kept in "user.key" in the program's own configuration folder (ProgramConfigDir),
// made on first use.

#include <string>

// Seals plain under the user's key; false when no usable key can be had, why then saying in
// words what is wrong with the key or its folder (LoadUserKey).
bool ProtectUserData(const std::string& plain, std::string& sealed, std::string& why);
bool ProtectUserData(const std::string& plain, std::string& sealed);

// Opens what ProtectUserData sealed; false for anything that does not authenticate under the
// user's key (another user's data, damaged data, no key), why then saying which.
bool UnprotectUserData(const std::string& sealed, std::string& plain, std::string& why);
bool UnprotectUserData(const std::string& sealed, std::string& plain);

// Overwrites the text's bytes, in a way the compiler cannot leave out, and empties it: for the
// copies of a password before they are freed.
void WipeText(std::string& text);
