/*
 * Shows a member's ledger and records cash received against it. The constructor builds the
 * widgets, draws the copy of the member it was given and starts loadLedger to fetch a newer one.
 * Both loadLedger and receiveCash replace m_member after a wait and then call showMember, which
 * redraws balance and table from it. m_processing and m_payments settle who wins: a refresh that
 * returns during a payment, or after a recorded one, is dropped. The dialog may be destroyed
 * during a wait, so a QPointer is checked before its members are used again.
 */
#include "screens/dashboard/tabs/members/LedgerDialog.h"

#include "core/theme/AppTextStyles.h"
#include "providers/MemberProvider.h"
#include "screens/dashboard/tabs/members/KhataText.h"
#include "screens/dashboard/tabs/members/LedgerEntries.h"
#include "screens/dashboard/tabs/members/MemberForm.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"
#include "widgets/records/RecordTable.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kHistoryRowsHeight = 280; // the rows scroll beyond this
constexpr int kCaptionHeight = 40;
} // namespace

// The parameter is moved into m_member, so the body has to read m_member and not `member`.
LedgerDialog::LedgerDialog(QWidget *parent, MemberProvider *provider, MemberModel member)
    : AppDialog(parent)
    , m_provider(provider)
    , m_member(std::move(member))
    , m_amount(new AppFormField)
    , m_balance(new QLabel)
    , m_historyStack(new QStackedWidget)
    , m_noHistory(new QLabel)
    , m_history(new RecordTable(RecordTable::Style::Table))
    , m_entries(new LedgerEntriesModel(this))
{
    setObjectName(QStringLiteral("ledgerDialog"));
    setTitle(tr("Member Ledger: ") + m_member.name());
    setSubtitle(tr("Manage account history and payments"));
    setCloseButtonVisible(true);
    setMaxWidth(720);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 12, 0, 16);
    layout->setSpacing(14);

    auto *panel = new QFrame(body);
    panel->setObjectName(QStringLiteral("collectPanel"));
    panel->setStyleSheet(QStringLiteral("QFrame#collectPanel { background: #ECFDF5; border: 1px solid #A7F3D0;"
                                        " border-radius: 14px; }"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 14, 16, 16);
    panelLayout->setSpacing(8);
    auto *caption = new FieldLabel(tr("COLLECT PAYMENT"), panel);
    caption->setStyleSheet(QStringLiteral("color: #047857; background: transparent; border: none;"));
    panelLayout->addWidget(caption);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_amount->setParent(panel);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setLeadingText(QStringLiteral("PKR"));
    m_amount->setHint(tr("Enter cash amount"));
    // Whole rupees only; nine digits are more than any khata holds.
    m_amount->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_amount->lineEdit()));
    // Only asks an on-screen keyboard for digits; the validator is what keeps other characters
    // out.
    m_amount->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    row->addWidget(m_amount, 1);
    m_receive = new DialogPrimaryButton(tr("RECEIVE CASH"), panel);
    m_receive->setObjectName(QStringLiteral("receiveCashButton"));
    m_receive->setMinimumWidth(150);
    m_receive->setFixedHeight(48);
    row->addWidget(m_receive, 0, Qt::AlignTop);
    panelLayout->addLayout(row);
    layout->addWidget(panel);

    auto *line = new QHBoxLayout;
    line->addWidget(memberForm::text(tr("Recent Transactions"), 15, QFont::DemiBold, QStringLiteral("#1E293B"), body));
    line->addStretch(1);
    m_balance->setParent(body);
    m_balance->setObjectName(QStringLiteral("currentBalance"));
    m_balance->setFont(AppTextStyles::font(14, QFont::DemiBold));
    line->addWidget(m_balance);
    layout->addLayout(line);

    m_historyStack->setParent(body);
    m_noHistory->setParent(m_historyStack);
    m_noHistory->setObjectName(QStringLiteral("noTransactions"));
    m_noHistory->setText(tr("No transactions yet"));
    m_noHistory->setAlignment(Qt::AlignCenter);
    m_noHistory->setFont(AppTextStyles::font(14));
    m_noHistory->setStyleSheet(QStringLiteral("color: #94A3B8; background: transparent; padding: 28px;"));
    m_history->setParent(m_historyStack);
    m_history->setObjectName(QStringLiteral("ledgerHistory"));
    m_history->setHeadingVisible(false);
    m_history->setFooterVisible(false);
    m_history->setModel(m_entries);
    m_history->setDelegate(new LedgerEntryDelegate);
    m_historyStack->addWidget(m_noHistory);
    m_historyStack->addWidget(m_history);
    layout->addWidget(m_historyStack);
    setContent(body);

    // Button and Enter lead to the same method, so its m_processing check covers both. The
    // button's loading state alone would not hold back Enter.
    connect(m_receive, &QAbstractButton::clicked, this, [this] { receiveCash(); });
    connect(m_amount, &AppFormField::returnPressed, this, [this] { receiveCash(); });
    showMember();
    // Comes last because a QCoro task runs at once up to its first wait, and its result is drawn
    // into the widgets set up above. The task is not awaited; it carries on after the returned
    // object is dropped.
    loadLedger();
}

LedgerDialog::~LedgerDialog() = default;

// Has to follow each change of m_member, since the widgets hold only what was last drawn from it.
void LedgerDialog::showMember()
{
    const khataText::Tone balance = khataText::ledgerBalance(m_member.currentBalance());
    m_balance->setText(tr("Current Balance: ") + balance.text);
    m_balance->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(balance.color.name()));

    const QList<HistoryEntry> entries = m_member.historyLog();
    m_entries->setEntries(entries);
    if (entries.isEmpty()) {
        m_historyStack->setCurrentWidget(m_noHistory);
        // A stacked widget asks for the size of its largest page, so the height is fixed to the
        // page in view; otherwise the short note would take up the room of the table.
        m_historyStack->setFixedHeight(m_noHistory->sizeHint().height());
    } else {
        // With the delegate's rows of 44, three entries need 132 and the table becomes 176 high
        // with caption and outline. Seven would need 308, are capped at 280 and give 324.
        const int rows = qMin(kHistoryRowsHeight, int(entries.size()) * m_history->delegate()->rowHeight());
        m_history->setFixedHeight(kCaptionHeight + rows + 4); // + the card's outline
        m_historyStack->setCurrentWidget(m_history);
        m_historyStack->setFixedHeight(m_history->height());
    }
    // The history may have grown while the dialog is open: fit the card to it.
    if (isVisible())
        setMaxWidth(720);
}

QCoro::Task<> LedgerDialog::receiveCash()
{
    // One payment at a time: a second click or Enter during the wait ends here. Nothing suspends
    // between this check and setting the flag, so two calls cannot both get past it.
    if (m_processing)
        co_return;
    bool ok = false;
    const double amount = m_amount->text().trimmed().toDouble(&ok);
    // An empty field fails the conversion, and 0 is refused without a message. Written as !(amount
    // > 0), the test turns down NaN too, which `amount <= 0` would let through.
    if (!ok || !(amount > 0))
        co_return;
    if (!m_provider)
        co_return;
    // m_processing knows only about this dialog, so the provider is asked as well: it can know of
    // a payment for this member that was started elsewhere.
    if (m_provider->isReceivingPayment(m_member)) {
        Toast::show(this, tr("A payment for this member is already being recorded. Please wait."), Toast::Kind::Warning,
                    4000);
        co_return;
    }

    m_processing = true;
    m_receive->setLoading(true);
    // Locals live in the coroutine's frame and can still be read when the dialog is gone; its
    // members cannot.
    const QPointer<LedgerDialog> self(this);
    const QPointer<MemberProvider> provider = m_provider;
    const MemberProvider::PaymentResult result = co_await provider->receivePayment(m_member, amount);
    if (!self)
        co_return;
    if (result.paid) {
        // Counted before the flag is cleared, so a refresh that returns later still sees that a
        // payment came in between.
        ++m_payments;
        m_member = *result.paid;
        m_amount->setText(QString());
        showMember();
    } else {
        // The typed amount stays in the field, ready for another try.
        Toast::show(this, tr("Payment requires internet connection"), Toast::Kind::Error, 4000);
        if (result.current) {
            m_member = *result.current;
            showMember();
        }
    }
    m_processing = false;
    m_receive->setLoading(false);
}

QCoro::Task<> LedgerDialog::loadLedger()
{
    if (!m_provider)
        co_return;
    // Offline, or a member not on the service yet: the stored ledger is all there is.
    const QPointer<LedgerDialog> self(this);
    // The count before the wait, compared afterwards. A payment that starts and finishes within
    // the wait leaves m_processing false again, but moves the count from 0 to 1; one still running
    // is caught by m_processing. Either check alone would miss a case.
    const int payments = m_payments;
    const std::optional<MemberModel> current = co_await m_provider->refreshMember(m_member);
    // Without an answer, the ledger already on screen stays as it is.
    if (!self || !current)
        co_return;
    // A payment answered meanwhile brought a newer copy than this one.
    if (m_payments != payments || m_processing)
        co_return;
    m_member = *current;
    showMember();
}

QCoro::Task<> LedgerDialog::present(QWidget *parent, MemberProvider *provider, MemberModel member)
{
    // Null after the wait if the dialog was destroyed meanwhile, for instance with its parent.
    QPointer<LedgerDialog> dialog = new LedgerDialog(parent, provider, std::move(member));
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
