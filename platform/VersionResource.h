#pragma once

// The program's version resource.

struct VersionResource
{
    const char* fileVersion;
    const char* productVersion;
    unsigned short language; // 0x0804: Chinese (PRC)
    unsigned short codePage;
};

const VersionResource& FindVersionResource();
