#include "ProgramRegistration.h"

#include "HandlerFailure.h"
#include "LogCategories.h"
#include "ProgramResources.h"
#include "UserConfigDir.h"
#include "UserTexts.h"

void RegisterProgram()
{
    const ResourceModule& resources = ProgramResources();
    AfxSetResourceHandle(&resources);
    // Named after the product, not the executable, so that a renamed copy still finds the
    // user's key and settings.
    SetProgramFolderName(resources.version()->productName);
    AfxSetHandlerFailureReport(Log::kHandlers, Text::kSystemError);
}
