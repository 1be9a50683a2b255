#include "ProgramResources.h"
#include "WinApp.h"

int main(int argc, char** argv)
{
    AfxSetResourceHandle(&ProgramResources());
    return AfxWinMain(argc, argv);
}
