#pragma once

#include "widgets/AppDialog.h"

#include <QPointer>

class AppTextField;
class DialogPrimaryButton;
class DialogSecondaryButton;
class QLabel;
class TableProvider;

// "Create New Table": a unit name and its default timer, checked, compared with
// the club's tables, and added through TableProvider.
class CreateTableDialog : public AppDialog
{
    Q_OBJECT
public:
    // Opens the dialog and resolves when it closes (added or not).
    static QCoro::Task<> present(QWidget *parent, TableProvider *tables);

    CreateTableDialog(QWidget *parent, TableProvider *tables);

    AppTextField *nameField() const { return m_name; }
    AppTextField *timerField() const { return m_timer; }
    QString errorText() const;
    // "Add Table": checks, then adds; closes when the table is stored.
    void submit();

    static QString validateName(const QString &text);
    static QString validateTimer(const QString &text);

private:
    void setError(const QString &error);
    void setBusy(bool busy);

    QPointer<TableProvider> m_tables;
    AppTextField *m_name;
    AppTextField *m_timer;
    QWidget *m_errorBox;
    QLabel *m_errorLabel;
    DialogSecondaryButton *m_closeButton;
    DialogPrimaryButton *m_add;
    bool m_busy = false;
};
