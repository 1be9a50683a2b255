/*
 * Keeps one pointer to the registered resource module and answers the lookups from it, so a
 * program registers its module before it needs a resource. The module is not owned here; while
 * none is set, lookups give null or an empty span.
 */
#include "ResourceModule.h"

namespace {

const ResourceModule*& registered()
{
    static const ResourceModule* module = nullptr;
    return module;
}

} // namespace

void AfxSetResourceHandle(const ResourceModule* module)
{
    registered() = module;
}

const ResourceModule* AfxGetResourceHandle()
{
    return registered();
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    const ResourceModule* module = registered();
    return module ? module->dialogTemplate(id) : nullptr;
}

std::span<const unsigned char> FindIconResource(UINT id)
{
    const ResourceModule* module = registered();
    return module ? module->icon(id) : std::span<const unsigned char>();
}

const VersionResource* FindVersionResource()
{
    const ResourceModule* module = registered();
    return module ? module->version() : nullptr;
}
