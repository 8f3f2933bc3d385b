#pragma once

#include "core/models/MemberModel.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

class AppFormField;
class DialogPrimaryButton;
class LedgerEntriesModel;
class MemberProvider;
class QLabel;
class QStackedWidget;
class RecordTable;

// "Member Ledger": the member's khata history and the collection of cash
// against the dues. It keeps its own copy of the member from the moment it
// opens and changes it only from the service's answers: a recorded payment, or
// (after a payment that got no answer) the service's current copy, so the
// operator sees whether the cash was taken before trying again.
class LedgerDialog : public AppDialog
{
    Q_OBJECT
public:
    LedgerDialog(QWidget *parent, MemberProvider *provider, MemberModel member);
    ~LedgerDialog() override;

    static QCoro::Task<> present(QWidget *parent, MemberProvider *provider, MemberModel member);

    const MemberModel &member() const { return m_member; }
    AppFormField *amountField() const { return m_amount; }
    DialogPrimaryButton *receiveButton() const { return m_receive; }
    bool isProcessing() const { return m_processing; }
    RecordTable *history() const { return m_history; }

private:
    QCoro::Task<> receiveCash();
    // The member's ledger as the service has it now: the lists carry members without
    // their ledgers, so the one stored here may be behind.
    QCoro::Task<> loadLedger();
    void showMember();

    QPointer<MemberProvider> m_provider;
    MemberModel m_member;
    AppFormField *m_amount;
    DialogPrimaryButton *m_receive;
    QLabel *m_balance;
    QStackedWidget *m_historyStack;
    QLabel *m_noHistory;
    RecordTable *m_history;
    LedgerEntriesModel *m_entries;
    bool m_processing = false;
    int m_payments = 0; // payments answered while the dialog is open
};
