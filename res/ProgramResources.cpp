/*
 * Joins the template, icon and version lookups in one shared module.
 */
#include "ProgramResources.h"

#include "ResourceTables.h"

const ResourceModule& ProgramResources()
{
    static const ResourceModule module{ProgramDialogTemplate, ProgramIcon, ProgramVersion};
    return module;
}
