#pragma once

#include "widgets/AppDialog.h"

#include <QCoroTask>

#include <optional>

// "Khata Pending": stands in front of deleting a member who still owes the
// club. "Clear Khata" yields true (the caller opens the ledger), "Cancel"
// false, dismissing it nothing.
class PendingKhataDialog : public AppDialog
{
    Q_OBJECT
public:
    PendingKhataDialog(QWidget *parent, const QString &name, double balance);

    static QCoro::Task<std::optional<bool>> ask(QWidget *parent, QString name, double balance);
};
