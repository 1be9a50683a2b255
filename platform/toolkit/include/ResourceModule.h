#pragma once

// A program's resources: its dialog templates, icons and version resource. The toolkit reads
// every resource through the module that the program registers at start, as it reads them
// through the program's resource handle; before one is registered it finds none.

#include <span>

#include "DialogTemplate.h"
#include "VersionResource.h"

struct ResourceModule
{
    // Null for an unknown id.
    const DialogTemplate* (*dialogTemplate)(UINT id);
    // The bytes of an icon resource (an .ico file); empty for an unknown id.
    std::span<const unsigned char> (*icon)(UINT id);
    const VersionResource* (*version)();
};

void AfxSetResourceHandle(const ResourceModule* module);
const ResourceModule* AfxGetResourceHandle();

// The look-ups in the registered module: null or empty when it has no such resource.
const DialogTemplate* FindDialogTemplate(UINT id);
std::span<const unsigned char> FindIconResource(UINT id);
const VersionResource* FindVersionResource();
