#pragma once

#include "widgets/AppDialog.h"

// The dark variant of the dialog frame used on the monitoring screen for the small
// pickers (add game, table picker, session games): the same frame, backdrop and
// answer handling as AppDialog, on the dark panel colour with light text.
class DarkDialog : public AppDialog
{
    Q_OBJECT
public:
    explicit DarkDialog(QWidget *parent);

private:
    void darken();
};
