/*
 * Asks which amount to charge for a bill and whether it is paid in cash or put on the khata. ask()
 * builds the dialog, waits for it to close and returns the answer that proceed() stored. The typed
 * text is checked by amountProblem() on every change, to show a message under the field, and once
 * more in proceed() before anything is accepted. Mode changes go through setMode(), which keeps
 * m_mode, the checked buttons and their styles in step. The unrounded bill stays in m_total, apart
 * from the text in the field.
 */
#include "screens/monitoring/ConfirmAmountDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/Toast.h"
#include "core/format/MonitoringText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {
// The label gets no parent here; the layout it is added to gives it one.
QLabel *label(const QString &text, int px, QFont::Weight weight, const QString &color)
{
    auto *l = new QLabel(text);
    l->setFont(AppTextStyles::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return l;
}

// Disabled is tested before chosen, so an unavailable button looks grey whatever the mode. The
// colour fills a chosen button, but only tints the border of an unchosen one under the mouse.
QString toggleStyle(bool chosen, bool enabled, const QString &colour)
{
    if (!enabled)
        return QStringLiteral("QPushButton { background: #F1F5F9; color: #CBD5E1; border: 1px solid %1;"
                              " border-radius: 10px; min-height: 42px; max-height: 42px;"
                              " font-size: 14px; font-weight: 600; }")
            .arg(AppColors::lightDivider.name());
    if (chosen)
        return QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                              " border-radius: 10px; min-height: 42px; max-height: 42px;"
                              " font-size: 14px; font-weight: 700; }")
            .arg(colour);
    return QStringLiteral("QPushButton { background: white; color: #475569; border: 1px solid #CBD5E1;"
                          " border-radius: 10px; min-height: 42px; max-height: 42px;"
                          " font-size: 14px; font-weight: 600; }"
                          " QPushButton:hover { border-color: %1; }")
        .arg(colour);
}
} // namespace

// The two member arguments have separate effects: `member` enables khata, preselects it and shows
// the payer's name, while `hasMember` only decides whether the notice appears.
ConfirmAmountDialog::ConfirmAmountDialog(QWidget *parent, double total, bool hasMember,
                                         std::optional<MemberModel> member)
    : AppDialog(parent)
    , m_total(total)
    , m_khataAllowed(member.has_value())
    , m_mode(member ? LocalPaymentMode::khata : LocalPaymentMode::cash)
    , m_amount(new QLineEdit)
    , m_cash(new QPushButton(tr("Cash")))
    , m_khata(new QPushButton(tr("Khata")))
{
    setObjectName(QStringLiteral("confirmAmountDialog"));
    setTitle(tr("Confirm Amount"));
    setMaxWidth(420);
    setCloseButtonVisible(false);
    setDismissible(false);

    // This text is both the displayed bill and the field's starting value. Left untouched, it is
    // the figure proceed() reads, not m_total.
    const QString rounded = monitoringText::whole(total);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(10);

    auto *billCaption = label(tr("System Calculated Bill:"), 13, QFont::Medium, QStringLiteral("#64748B"));
    billCaption->setAlignment(Qt::AlignCenter);
    layout->addWidget(billCaption);
    auto *bill = label(tr("PKR ") + rounded, 28, QFont::Bold, QStringLiteral("#0F172A"));
    bill->setObjectName(QStringLiteral("systemBill"));
    bill->setAlignment(Qt::AlignCenter);
    layout->addWidget(bill);

    if (member) {
        // The label is rich text, so the name is escaped; otherwise a name containing "<" would be
        // read as markup.
        auto *payer = new QLabel(tr("Payment for <b>%1</b>").arg(member->name().toHtmlEscaped()));
        payer->setObjectName(QStringLiteral("paymentFor"));
        payer->setTextFormat(Qt::RichText);
        payer->setFont(AppTextStyles::font(14, QFont::Normal));
        payer->setStyleSheet(QStringLiteral("color: #334155; background: transparent;"));
        payer->setAlignment(Qt::AlignCenter);
        layout->addWidget(payer);
    }

    layout->addSpacing(4);
    layout->addWidget(label(tr("Enter Final Amount to Charge:"), 13, QFont::DemiBold, QStringLiteral("#334155")));
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setAlignment(Qt::AlignCenter);
    m_amount->setText(rounded);
    // Digits and one decimal point; how big and how fine an amount may be is
    // said under the field rather than swallowed by the field.
    m_amount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*(\\.[0-9]*)?")), m_amount));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: #0F172A; border: 1px solid #CBD5E1;"
                                           " border-radius: 10px; padding: 8px 12px; font-size: 20px;"
                                           " font-weight: 700; min-height: 30px; }"
                                           " QLineEdit:focus { border: 2px solid #10B981; }")
                                .arg(AppColors::shimmerHighlight.name()));
    // QLineEdit emits returnPressed only for input its validator accepts. The pattern also matches
    // an empty text, so Return still works in an emptied field.
    connect(m_amount, &QLineEdit::returnPressed, this, &ConfirmAmountDialog::proceed);
    layout->addWidget(m_amount);
    m_amountError = label(QString(), 12, QFont::Medium, QStringLiteral("#DC2626"));
    m_amountError->setObjectName(QStringLiteral("amountError"));
    m_amountError->setAlignment(Qt::AlignCenter);
    m_amountError->setWordWrap(true);
    m_amountError->hide();
    layout->addWidget(m_amountError);
    // Connected after the error label exists, since the slot uses it, and after the field was
    // prefilled, so the starting value triggers no check.
    connect(m_amount, &QLineEdit::textChanged, this, [this] { showAmountError(amountProblem(m_amount->text())); });

    if (hasMember) {
        auto *notice = new QFrame;
        notice->setObjectName(QStringLiteral("memberNotice"));
        notice->setStyleSheet(QStringLiteral("QFrame#memberNotice { background: #FFFBEB; border: 1px solid #FDE68A;"
                                             " border-radius: 10px; }"));
        auto *row = new QHBoxLayout(notice);
        row->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel;
        icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Warning, QColor(0xD97706), 18));
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto *text = label(tr("Member assigned — choose cash or add to their khata."), 13, QFont::Medium,
                           QStringLiteral("#B45309"));
        text->setObjectName(QStringLiteral("memberNoticeText"));
        text->setWordWrap(true);
        row->addWidget(text, 1);
        layout->addWidget(notice);
    }

    layout->addSpacing(4);
    layout->addWidget(label(tr("Payment Method:"), 13, QFont::DemiBold, QStringLiteral("#334155")));
    auto *toggles = new QHBoxLayout;
    toggles->setSpacing(10);
    m_cash->setObjectName(QStringLiteral("cashToggle"));
    m_khata->setObjectName(QStringLiteral("khataToggle"));
    for (QPushButton *b : {m_cash, m_khata}) {
        b->setCheckable(true);
        b->setAutoDefault(false); // Return in the amount field proceeds; it must not flip the mode
        b->setCursor(Qt::PointingHandCursor);
        toggles->addWidget(b, 1);
    }
    m_khata->setEnabled(m_khataAllowed);
    // A click flips a checkable button by itself, so clicking the chosen one would uncheck it.
    // setMode() sets both checked states again and so keeps exactly one chosen.
    connect(m_cash, &QPushButton::clicked, this, [this] { setMode(LocalPaymentMode::cash); });
    connect(m_khata, &QPushButton::clicked, this, [this] { setMode(LocalPaymentMode::khata); });
    layout->addLayout(toggles);
    setContent(content);

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancelling leaves m_answer empty, as only proceed() fills it.
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_proceed = addPrimaryButton(tr("Proceed to Payment"));
    m_proceed->setObjectName(QStringLiteral("proceedButton"));
    connect(m_proceed, &QAbstractButton::clicked, this, &ConfirmAmountDialog::proceed);

    // Applies the starting mode to the buttons, which have neither a checked state nor a style
    // until this call.
    setMode(m_mode);
    m_amount->setFocus();
    // With the prefilled amount selected, the first key typed replaces it.
    m_amount->selectAll();
}

void ConfirmAmountDialog::setMode(LocalPaymentMode mode)
{
    // Khata without a member falls back to cash, so m_mode cannot become khata when it is not
    // allowed.
    if (mode == LocalPaymentMode::khata && !m_khataAllowed)
        mode = LocalPaymentMode::cash;
    m_mode = mode;
    m_cash->setChecked(mode == LocalPaymentMode::cash);
    m_khata->setChecked(mode == LocalPaymentMode::khata);
    m_cash->setStyleSheet(toggleStyle(mode == LocalPaymentMode::cash, true, QStringLiteral("#10B981")));
    m_khata->setStyleSheet(toggleStyle(mode == LocalPaymentMode::khata, m_khataAllowed, QStringLiteral("#EF4444")));
}

QString ConfirmAmountDialog::amountProblem(const QString &input)
{
    const QString text = input.trimmed();
    // Empty is no problem here because proceed() then charges the bill itself. Zero passes as well
    // and is refused only in proceed(), so typing "0.50" shows no error after the first digit.
    if (text.isEmpty())
        return {};
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // Counts the characters after the point: "12.345" has 6 - 2 - 1 = 3 and is refused, "12.34"
    // has 2 and passes. A text without a point skips the test.
    if (point >= 0 && text.size() - point - 1 > 2)
        return tr("Use at most two decimals");
    bool ok = false;
    const double amount = text.toDouble(&ok);
    // The field's pattern lets a lone "." through; it fails to convert and is caught here, as is a
    // row of digits too long for a double.
    if (!ok || !std::isfinite(amount))
        return tr("Enter an amount in rupees");
    // The limit itself can still be charged; only amounts above it are refused.
    if (amount > kMaxAmount)
        return tr("Amount cannot exceed PKR 10,000,000");
    return {};
}

void ConfirmAmountDialog::showAmountError(const QString &problem)
{
    m_amountError->setText(problem);
    // A hidden label takes no room in the layout, so the space under the field closes up when
    // there is no error.
    m_amountError->setVisible(!problem.isEmpty());
}

void ConfirmAmountDialog::proceed()
{
    // Checked again at this point because the message shown while typing does not stop the button
    // or the Return key from calling proceed().
    const QString problem = amountProblem(m_amount->text());
    showAmountError(problem);
    if (!problem.isEmpty())
        return;
    const QString text = m_amount->text().trimmed();
    // An emptied field means "charge the bill as the games add it up", to the paisa.
    const double amount = text.isEmpty() ? m_total : text.toDouble();
    // Written as !(amount > 0) so that NaN is refused too, since every comparison with NaN is
    // false. The dialog stays open after the toast and the amount can be corrected.
    if (!(amount > 0) || !std::isfinite(amount)) {
        Toast::show(this, tr("Amount must be greater than 0 to print receipt."), Toast::Kind::Error, 3000);
        return;
    }
    // Stored before accept(), because ask() reads the answer once the dialog has closed.
    m_answer = Answer{amount, m_mode};
    accept();
}

QCoro::Task<std::optional<ConfirmAmountDialog::Answer>> ConfirmAmountDialog::ask(QWidget *parent, double total,
                                                                                 bool hasMember,
                                                                                 std::optional<MemberModel> member)
{
    // QPointer notices if the dialog is destroyed along with its parent during the wait. The
    // answer then stays empty, just as after a cancel.
    QPointer<ConfirmAmountDialog> dialog = new ConfirmAmountDialog(parent, total, hasMember, std::move(member));
    const int result = co_await dialog->openAndWait();
    std::optional<Answer> answer;
    if (dialog) {
        if (result == QDialog::Accepted)
            answer = dialog->answer();
        dialog->deleteLater();
    }
    co_return answer;
}
