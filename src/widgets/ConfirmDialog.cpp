/*
 * Builds a question or alert box in the AppDialog frame and turns its outcome into a coroutine
 * result. The constructor assembles the body, hands it to setContent and wires the footer buttons
 * to QDialog's accept and reject slots. ask and alert create the box on the heap, suspend on
 * openAndWait and schedule its deletion once they resume. ask reduces the result code to a bool,
 * while alert discards it.
 */
#include "widgets/ConfirmDialog.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &message, const QString &confirmText,
                             const QString &cancelText, bool destructive, std::optional<AppIcons::Name> icon)
    : AppDialog(parent)
{
    setObjectName(QStringLiteral("confirmDialog"));
    setMaxWidth(400);
    // One accent colours both the icon with its badge and the confirm button, so the two agree.
    const QColor accent = destructive ? QColor(0xEF4444) : QColor(0x10B981);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(10);
    if (icon) {
        auto *badge = new QLabel(body);
        badge->setObjectName(QStringLiteral("confirmIcon"));
        badge->setFixedSize(56, 56);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(AppIcons::pixmap(*icon, accent, 28));
        QColor tint = accent;
        tint.setAlphaF(0.12f);
        // A radius of 28 is half of the 56 px side, which makes the square label a circle. HexArgb
        // keeps the alpha in the colour name; the default format would drop it and give a solid
        // disc.
        badge->setStyleSheet(
            QStringLiteral("background-color: %1; border-radius: 28px;").arg(tint.name(QColor::HexArgb)));
        layout->addWidget(badge, 0, Qt::AlignHCenter);
        layout->addSpacing(4);
    }
    auto *heading = new QLabel(title, body);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    heading->setFont(AppTextStyles::font(18, QFont::DemiBold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::colors().textPrimary.name()));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto *text = new QLabel(message, body);
    text->setObjectName(QStringLiteral("confirmMessage"));
    text->setFont(AppTextStyles::font(14));
    text->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::colors().textSecondary.name()));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Markup characters in a message are shown literally, where QLabel's default would detect and
    // render rich text.
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    setContent(body);

    // An empty cancel text leaves the button out, which is how alert gets its single button.
    if (!cancelText.isEmpty()) {
        auto *cancel = addSecondaryButton(cancelText);
        cancel->setObjectName(QStringLiteral("confirmCancel"));
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    }
    auto *accept = addPrimaryButton(confirmText);
    accept->setObjectName(QStringLiteral("confirmAccept"));
    accept->setColor(accent);
    connect(accept, &QAbstractButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *parent, QString title, QString message, QString confirmText,
                                     QString cancelText, bool destructive, std::optional<AppIcons::Name> icon)
{
    // The parent may be destroyed while the coroutine is suspended and take the dialog with it.
    // The QPointer then becomes null, so the code after the wait can tell.
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(parent, title, message, confirmText, cancelText, destructive,
                                                       icon);
    const int result = co_await dialog->openAndWait();
    // deleteLater leaves destruction to the event loop, so handlers of the dialog still on the
    // stack can finish first.
    if (dialog)
        dialog->deleteLater();
    // The result was copied to a local, so it is usable even when the dialog is already gone.
    co_return result == QDialog::Accepted;
}

QCoro::Task<> ConfirmDialog::alert(QWidget *parent, QString title, QString message, QString okText,
                                   std::optional<AppIcons::Name> icon)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(parent, title, message, okText, QString(), false, icon);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
