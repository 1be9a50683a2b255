#pragma once

// A version resource: the file and product versions and the language they are given in, and
// the product's name.

struct VersionResource
{
    const char* fileVersion;
    const char* productVersion;
    unsigned short language; // 0x0804: Chinese (PRC)
    unsigned short codePage;
    const char* productName;
};
