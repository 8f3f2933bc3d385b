#pragma once

#include "core/models/LocalPaymentMode.h"
#include "core/models/MemberModel.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>

#include <optional>

class DialogPrimaryButton;
class DialogSecondaryButton;
class QLabel;
class QLineEdit;
class QPushButton;

// "Confirm Amount": the bill the games add up to, the amount actually charged
// (the staff may give a discount) and whether it is paid in cash or goes onto
// the member's khata. Khata is offered only when the ticket has a member.
class ConfirmAmountDialog : public AppDialog
{
    Q_OBJECT
public:
    struct Answer
    {
        double amount = 0;
        LocalPaymentMode mode = LocalPaymentMode::cash;
    };

    ConfirmAmountDialog(QWidget *parent, double total, bool hasMember, std::optional<MemberModel> member);

    // Opens the dialog and answers the confirmed amount and mode once it has
    // closed; nothing when the staff cancelled.
    static QCoro::Task<std::optional<Answer>> ask(QWidget *parent, double total, bool hasMember,
                                                  std::optional<MemberModel> member);

    QLineEdit *amountField() const { return m_amount; }
    QPushButton *cashButton() const { return m_cash; }
    QPushButton *khataButton() const { return m_khata; }
    DialogPrimaryButton *proceedButton() const { return m_proceed; }
    DialogSecondaryButton *cancelButton() const { return m_cancel; }
    LocalPaymentMode mode() const { return m_mode; }
    std::optional<Answer> answer() const { return m_answer; }
    // The largest amount one settlement can charge.
    static constexpr double kMaxAmount = 10'000'000;
    // What is wrong with a typed amount (too large, more than two decimals), or
    // an empty text when it can be charged.
    static QString amountProblem(const QString &text);

    // "Proceed to Payment": refuses an amount that is not above 0, else closes.
    void proceed();
    void showAmountError(const QString &problem);

private:
    void setMode(LocalPaymentMode mode);

    double m_total;
    bool m_khataAllowed;
    LocalPaymentMode m_mode;
    std::optional<Answer> m_answer;
    QLineEdit *m_amount;
    QLabel *m_amountError = nullptr;
    QPushButton *m_cash;
    QPushButton *m_khata;
    DialogPrimaryButton *m_proceed;
    DialogSecondaryButton *m_cancel;
};
