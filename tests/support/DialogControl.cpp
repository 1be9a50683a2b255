#include "DialogControl.h"

#include "NativeWidget.h"
#include "Wnd.h"

QWidget* DialogControl(CWnd& window, int id)
{
    CWnd* control = window.GetDlgItem(id);
    return control ? NativeWidget(*control) : nullptr;
}
