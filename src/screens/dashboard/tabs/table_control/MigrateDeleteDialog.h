#pragma once

#include "core/models/TableModel.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class DialogPrimaryButton;
class QAbstractButton;
class QButtonGroup;

// "Migrate Data Before Deleting": the operator picks the table that takes the
// deleted table's games. "Migrate & Delete" stays disabled until one is chosen;
// the dialog yields that table, or nothing when cancelled or closed. Tapping
// outside does not dismiss it.
class MigrateDeleteDialog : public AppDialog
{
    Q_OBJECT
public:
    MigrateDeleteDialog(QWidget *parent, QList<TableModel> otherTables, TableModel deleting);

    static QCoro::Task<std::optional<TableModel>> ask(QWidget *parent, QList<TableModel> otherTables,
                                                      TableModel deleting);

    // One chip per other table, in order (object name "targetChip").
    QList<QAbstractButton *> chips() const;
    DialogPrimaryButton *migrateButton() const { return m_migrate; }
    std::optional<TableModel> chosen() const;

private:
    QList<TableModel> m_others;
    QButtonGroup *m_group;
    DialogPrimaryButton *m_migrate;
};
