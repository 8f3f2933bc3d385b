/*
 * Asks whether to clear a member's khata before a deletion, and turns the dialog's result code
 * into an optional bool. The constructor builds the content and ties the two buttons to different
 * result codes; ask() creates the dialog, waits for it, schedules its deletion and translates the
 * code. Nothing is cleared or deleted here: the caller acts on the answer.
 */
#include "screens/dashboard/tabs/members/PendingKhataDialog.h"

#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/members/KhataText.h"
#include "screens/dashboard/tabs/members/MemberForm.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/AppIcons.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The accept button answers true; "Cancel" answers false through this code.
constexpr int kCancelled = 2;
} // namespace

PendingKhataDialog::PendingKhataDialog(QWidget *parent, const QString &name, double balance)
    : AppDialog(parent)
{
    setObjectName(QStringLiteral("pendingKhataDialog"));
    setMaxWidth(420);
    // Formatted once, so the sentence and the large figure below show the same text.
    const QString amount = khataText::outstanding(balance);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 12, 0, 8);
    layout->setSpacing(10);
    auto *icon = new QLabel(body);
    icon->setFixedSize(60, 60);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Wallet, QColor(0xF59E0B), 28));
    // A radius of 30 px on the 60 px square makes a circle; change the two together.
    icon->setStyleSheet(QStringLiteral("background: #FFFBEB; border-radius: 30px;"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = memberForm::text(tr("Khata Pending"), 18, QFont::DemiBold, QStringLiteral("#1E293B"), body);
    title->setObjectName(QStringLiteral("pendingTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // Rich text for the bold amount: the member's name is escaped, so a name
    // with markup in it shows as typed.
    auto *message = memberForm::text(QString(), 14, QFont::Normal, QStringLiteral("#64748B"), body);
    message->setObjectName(QStringLiteral("pendingMessage"));
    message->setTextFormat(Qt::RichText);
    message->setAlignment(Qt::AlignCenter);
    // The multi-argument arg() fills the places in one pass, so a name containing "%2" stays as
    // typed. Chained arg() calls would fill that marker with the next text.
    message->setText(QStringLiteral("\"%1\"%2<br>%3<b style=\"color:#F59E0B\">%4</b>%5")
                         .arg(name.toHtmlEscaped(), tr(" still has a pending balance.").toHtmlEscaped(),
                              tr("Please clear ").toHtmlEscaped(), amount.toHtmlEscaped(),
                              tr(" before deleting this member.").toHtmlEscaped()));
    layout->addWidget(message);

    auto *box = new QFrame(body);
    box->setObjectName(QStringLiteral("outstandingBox"));
    // The selector names the object, which keeps the border and background off the labels inside,
    // as QLabel is a QFrame too. It must match the object name set above.
    box->setStyleSheet(QStringLiteral("QFrame#outstandingBox { background: #FFFBEB; border: 1px solid #FDE68A;"
                                      " border-radius: 12px; }"));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 12, 16, 12);
    boxLayout->setSpacing(4);
    auto *caption = memberForm::text(tr("OUTSTANDING BALANCE"), 11, QFont::Bold, QStringLiteral("#B45309"), box);
    caption->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(caption);
    auto *big = memberForm::text(amount, 28, QFont::Bold, QStringLiteral("#F59E0B"), box);
    big->setObjectName(QStringLiteral("outstandingAmount"));
    big->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(big);
    layout->addSpacing(4);
    layout->addWidget(box);
    setContent(body);

    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("pendingCancel"));
    auto *clear = addPrimaryButton(tr("Clear Khata"));
    clear->setObjectName(QStringLiteral("clearKhataButton"));
    clear->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::ReceiptTorn, Qt::white, 18)));
    clear->setIconSize(QSize(18, 18));
    // QDialog itself uses 0 for Rejected and 1 for Accepted, so a code of 2 tells the Cancel
    // button from a dismissal such as Escape.
    connect(cancel, &QAbstractButton::clicked, this, [this] { done(kCancelled); });
    connect(clear, &QAbstractButton::clicked, this, &QDialog::accept);
}

// Takes the name by value so that the coroutine owns it, whatever the caller does with its own
// string. Result 1 gives true, 2 gives false, and anything else gives no value.
QCoro::Task<std::optional<bool>> PendingKhataDialog::ask(QWidget *parent, QString name, double balance)
{
    QPointer<PendingKhataDialog> dialog = new PendingKhataDialog(parent, name, balance);
    const int result = co_await dialog->openAndWait();
    // The QPointer is null if the dialog was destroyed during the wait, for example along with its
    // parent; the result is a local value and can still be read. deleteLater() leaves the deletion
    // to the event loop, as this code may be resumed from within the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
    if (result == QDialog::Accepted)
        co_return true;
    if (result == kCancelled)
        co_return false;
    co_return std::nullopt;
}
