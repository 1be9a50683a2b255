#include "ProgramRegistration.h"
#include "WinApp.h"

int main(int argc, char** argv)
{
    RegisterProgram();
    return AfxWinMain(argc, argv);
}
