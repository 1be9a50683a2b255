#include "DialogControl.h"

#include <QLineEdit>
#include <QTest>

#include "NativeWidget.h"
#include "Wnd.h"

QWidget* DialogControl(const CWnd& window, int id)
{
    CWnd* control = window.GetDlgItem(id);
    return control ? NativeWidget(*control) : nullptr;
}

QLineEdit& DialogEdit(const CWnd& window, int id)
{
    return *qobject_cast<QLineEdit*>(DialogControl(window, id));
}

QStringList DialogEditTexts(const CWnd& window, const std::vector<int>& ids)
{
    QStringList texts;
    for (const int id : ids)
        texts << DialogEdit(window, id).text();
    return texts;
}

void ClickDialogControl(const CWnd& window, int id)
{
    QTest::mouseClick(DialogControl(window, id), Qt::LeftButton);
}

bool IsShown(const CWnd& window)
{
    const QWidget* widget = NativeWidget(window);
    return widget && widget->isVisible();
}
