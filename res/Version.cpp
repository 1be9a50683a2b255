// The version resource.

#include "ResourceTables.h"

const VersionResource* ProgramVersion()
{
    // Static, so the returned pointer stays valid after the call.
    static const VersionResource version{"1.0.0.1", "1.0.0.1", 0x0804, 936, "Quillory"};
    return &version;
}
