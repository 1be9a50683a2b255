#pragma once

// The top-level window of a CDialog: turns keys, the close box, button clicks and painting
// into the dialog's commands and messages, each run under the handlers' safety net.

#include <functional>

#include <QDialog>

#include "WinTypes.h"

class CDialog;
struct DialogTemplate;
struct HandlerEvent;

class DialogWindow : public QDialog
{
    Q_OBJECT

public:
    DialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* owner);

    // What the controls report: a click, and a notification such as a list's double-click.
    void runCommand(int id);
    void notify(UINT code, int id);
    // From now on the window passes nothing on: its dialog is done with it.
    void release();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls(const DialogTemplate& dialogTemplate);
    void nameFieldsAfterLabels();
    int defaultCommand() const;
    void deliver(const HandlerEvent& event, const std::function<void(CDialog&)>& handler);

    CDialog* m_dialog;
    UINT m_templateId;
};
