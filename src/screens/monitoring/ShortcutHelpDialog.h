#pragma once

#include "widgets/DarkDialog.h"

// "Keyboard Shortcuts": the keys of the monitoring screen, three by three.
class ShortcutHelpDialog : public DarkDialog
{
    Q_OBJECT
public:
    static QCoro::Task<> present(QWidget *parent);
    explicit ShortcutHelpDialog(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
