#pragma once

// The top-level window of a CDialog: turns keys, the close box, button clicks and painting
// into the dialog's commands and messages.

#include <QDialog>

class CDialog;
struct DialogTemplate;

class DialogWindow : public QDialog
{
    Q_OBJECT

public:
    DialogWindow(CDialog& dialog, const DialogTemplate& dialogTemplate, QWidget* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls(const DialogTemplate& dialogTemplate);
    int defaultCommand() const;

    CDialog& m_dialog;
};
