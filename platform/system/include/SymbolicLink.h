#pragma once

// Where a path leads once its symbolic links are followed.

#include <string>

// The file that the path names at the end of its chain of links, whether or not that file exists;
// the path itself when it is no link. A link that cannot be read ends the chain there, and so
// does the fortieth, as many as the system itself follows.
std::string FollowLinks(std::string path);
