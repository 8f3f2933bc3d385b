/*
 * Lists the sessions signed in to the account and lets the owner end those of other counters.
 * reload() fetches them and passes the result to showSessions(), or to showMessage() with a retry
 * button when the fetch fails. signOut() asks first, ends the session through SettingsProvider and
 * then reloads. Spinner, message and rows take turns in the one layout m_list, which is cleared
 * before each of them. m_busy stops a new reload or sign-out from starting while a provider call
 * is running.
 */
#include "screens/dashboard/tabs/settings/SignedInCountersDialog.h"

#include "core/theme/AppTextStyles.h"
#include "providers/SettingsProvider.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/Spinner.h"
#include "widgets/Toast.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *line(const QString &text, int px, QFont::Weight weight, const char *color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QLatin1String(color)));
    label->setWordWrap(true);
    return label;
}

// Month names follow the default locale while the order of the parts is fixed; 14:05 is written as
// 2:05 with the afternoon marker.
QString when(const QDateTime &time)
{
    return QLocale().toString(time, QStringLiteral("d MMM yyyy, h:mm AP"));
}

// takeAt() hands the layout item over, so it is deleted here; its widget is a separate object. The
// widget goes through deleteLater() because clear() can run inside the click of a button it
// removes: "Try Again" calls reload(), which clears the list at once.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// Leaves the list empty. Whoever creates the dialog must call reload() to fill it, as present()
// does.
SignedInCountersDialog::SignedInCountersDialog(QWidget *parent, SettingsProvider *settings)
    : AppDialog(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("signedInCountersDialog"));
    setTitle(tr("Signed-in Counters"));
    setSubtitle(tr("The counters signed in to this club's account"));
    setCloseButtonVisible(true);
    setMaxWidth(520);
    auto *body = new QWidget;
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(0, 8, 0, 8);
    m_list->setSpacing(10);
    setContent(body);
    auto *close = addSecondaryButton(tr("Close"));
    close->setObjectName(QStringLiteral("closeCountersButton"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

QCoro::Task<> SignedInCountersDialog::present(QWidget *parent, SettingsProvider *settings)
{
    QPointer<SignedInCountersDialog> dialog = new SignedInCountersDialog(parent, settings);
    // Not awaited: reload() runs up to its first wait, which puts the spinner in place, and the
    // dialog then opens while the fetch goes on.
    dialog->reload();
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<> SignedInCountersDialog::reload()
{
    if (m_busy || !m_settings)
        co_return;
    m_busy = true;
    clear(m_list);
    // Stays until showMessage() or showSessions() clears the list.
    auto *spinner = new Spinner(QColor(0x10B981), 28, m_list->parentWidget());
    spinner->setObjectName(QStringLiteral("countersSpinner"));
    m_list->addWidget(spinner, 0, Qt::AlignHCenter);
    // The owner can close the dialog before the answer arrives, and present() then deletes it;
    // this copy tells the rest of the coroutine to stop.
    const QPointer<SignedInCountersDialog> self(this);
    const QPointer<SettingsProvider> settings = m_settings;
    QCoro::Task<std::optional<QList<AccountSession>>> fetch = settings->fetchSessions();
    const std::optional<QList<AccountSession>> sessions = co_await std::move(fetch);
    if (!self)
        co_return;
    m_busy = false;
    // No value means the fetch failed and a retry is offered. An empty list is a valid answer and
    // goes on to showSessions().
    if (!sessions) {
        const QString message = settings ? settings->message().value_or(QString()) : QString();
        showMessage(message.isEmpty() ? tr("Could not load the signed-in counters") : message, true);
        co_return;
    }
    m_sessions = *sessions;
    // This counter first, then the most recently used.
    std::stable_sort(m_sessions.begin(), m_sessions.end(), [](const AccountSession &a, const AccountSession &b) {
        // Compares nothing but the `current` flag; being stable, the sort keeps the other sessions
        // in the order they were fetched. With B, C and the current A fetched in that order, the
        // list becomes A, B, C.
        return a.current > b.current;
    });
    showSessions();
}

void SignedInCountersDialog::settle()
{
    // A widget added to a shown layout appears only on the next turn of the event
    // loop; the frame is fitted now, so show them first.
    for (int i = 0; i < m_list->count(); ++i)
        if (QWidget *widget = m_list->itemAt(i)->widget())
            widget->show();
    // Computes the geometry now instead of waiting for the layout request to come round in the
    // event loop.
    m_list->activate();
}

// Replaces whatever the list holds, the spinner included. With `retry` a button below the text
// starts reload() again.
void SignedInCountersDialog::showMessage(const QString &message, bool retry)
{
    clear(m_list);
    auto *text = line(message, 13, QFont::Normal, "#B91C1C", m_list->parentWidget());
    text->setObjectName(QStringLiteral("countersMessage"));
    m_list->addWidget(text);
    if (retry) {
        auto *again = new QPushButton(tr("Try Again"), m_list->parentWidget());
        again->setObjectName(QStringLiteral("countersRetryButton"));
        again->setCursor(Qt::PointingHandCursor);
        connect(again, &QAbstractButton::clicked, this, [this] { reload(); });
        m_list->addWidget(again, 0, Qt::AlignLeft);
    }
    settle();
    // Comes after settle(), since the text has its place in the list only once the layout has been
    // activated.
    bringIntoView(text);
}

void SignedInCountersDialog::showSessions()
{
    clear(m_list);
    if (m_sessions.isEmpty()) {
        m_list->addWidget(line(tr("No counter is signed in."), 13, QFont::Normal, "#64748B", m_list->parentWidget()));
        return;
    }
    for (const AccountSession &session : std::as_const(m_sessions))
        m_list->addWidget(row(session));
    settle();
    // The list is not empty at this point, so the first item exists. After the sort in reload() it
    // is this counter's row, if the fetch marked one as current.
    bringIntoView(m_list->itemAt(0)->widget());
}

// Builds one row, which the caller adds to m_list. The current session gets its own colours and no
// sign-out button; the session id is also kept as a property of the row.
QWidget *SignedInCountersDialog::row(const AccountSession &session)
{
    auto *row = new QFrame(m_list->parentWidget());
    row->setObjectName(QStringLiteral("counterRow"));
    row->setProperty("sessionId", session.id);
    row->setStyleSheet(QStringLiteral("QFrame#counterRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(session.current ? QStringLiteral("#ECFDF5") : QStringLiteral("#F8FAFC"),
                                session.current ? QStringLiteral("#A7F3D0") : QStringLiteral("#E2E8F0")));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 10, 10, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QString from = session.client.isEmpty() ? tr("an unknown address") : session.client;
    texts->addWidget(line(session.current ? tr("This counter") : tr("Signed in from %1").arg(from), 14, QFont::DemiBold,
                          "#1E293B", row));
    // The title already names the address for other counters, so just the current one repeats it
    // here. Times that are missing are left out: a current session that has no last use reads
    // "From ..." and "Signed in ...", joined by a dot.
    QStringList details;
    if (session.current)
        details << tr("From %1").arg(from);
    if (session.signedInAt.isValid())
        details << tr("Signed in %1").arg(when(session.signedInAt));
    if (session.lastUsedAt)
        details << tr("Last used %1").arg(when(*session.lastUsedAt));
    texts->addWidget(line(details.join(QStringLiteral(" · ")), 12, QFont::Normal, "#64748B", row));
    layout->addLayout(texts, 1);
    if (!session.current) {
        auto *signOutButton = new QPushButton(tr("Sign Out"), row);
        signOutButton->setObjectName(QStringLiteral("signOutCounterButton"));
        signOutButton->setCursor(Qt::PointingHandCursor);
        signOutButton->setFixedHeight(34);
        signOutButton->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1.5px solid #EF4444; border-radius: 8px;"
                           " padding: 0 14px; font-size: 13px; font-weight: 600; color: #B91C1C; }"
                           "QPushButton:hover { background: #FEF2F2; }"));
        // Copied because `session` refers to an element of m_sessions, which the next reload()
        // replaces, while the click comes later.
        const qint64 id = session.id;
        connect(signOutButton, &QAbstractButton::clicked, this, [this, id] { signOut(id); });
        layout->addWidget(signOutButton, 0, Qt::AlignVCenter);
    }
    return row;
}

// Asks for confirmation, ends the session and reloads the list, whether or not ending it worked.
QCoro::Task<> SignedInCountersDialog::signOut(qint64 id)
{
    if (m_busy || !m_settings)
        co_return;
    const QPointer<SignedInCountersDialog> self(this);
    QCoro::Task<bool> asked =
        ConfirmDialog::ask(this, tr("Sign Out Counter"),
                           tr("That counter will have to sign in again before it can sync. Sign it out?"),
                           tr("Sign Out"), tr("Cancel"), true);
    const bool confirmed = co_await std::move(asked);
    // `self` is tested first because reading m_settings needs a living dialog. The provider is
    // tested again since it may have gone while the question was open.
    if (!self || !confirmed || !m_settings)
        co_return;
    m_busy = true;
    const QPointer<SettingsProvider> settings = m_settings;
    QCoro::Task<bool> end = settings->endSession(id);
    const bool ok = co_await std::move(end);
    if (!self)
        co_return;
    // Must be cleared before reload() below, which returns at once while m_busy is set and would
    // leave the old rows standing.
    m_busy = false;
    if (ok) {
        Toast::show(this, tr("Counter signed out"), Toast::Kind::Success, 3000);
    } else {
        const QString message = settings ? settings->message().value_or(QString()) : QString();
        Toast::show(this, message.isEmpty() ? tr("Something went wrong") : message, Toast::Kind::Error, 4000);
    }
    // Either way the list now says what the service has.
    co_await reload();
}
