#include "PromptBox.h"

namespace {

constexpr const char* kCaption = "提示";

} // namespace

void ShowPrompt(CWnd& owner, const char* text)
{
    owner.MessageBox(text, kCaption, MB_ICONINFORMATION | MB_OK);
}

bool ConfirmPrompt(CWnd& owner, const char* text)
{
    return owner.MessageBox(text, kCaption, MB_ICONINFORMATION | MB_YESNO) == IDYES;
}
