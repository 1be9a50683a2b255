#pragma once

#include <optional>
#include <string>

// The per-user key of the data-protection service. A key file is used only when it is a
// regular file of this user's that nobody else can read or write, in a folder of this user's
// that nobody else can enter (one of ours with wider permissions is tightened to 0700 first);
// createIfMissing makes one with mode 0600, so that programs starting at once agree on one key.
// Without a usable key, why says in words what is wrong with it or its folder ("No such file
// or directory", "others may read or write it").
std::optional<std::string> LoadUserKey(bool createIfMissing, std::string& why);

std::string UserKeyPath();
