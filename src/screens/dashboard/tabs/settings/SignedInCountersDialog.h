#pragma once

#include "core/models/AccountSession.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SettingsProvider;

// "Signed-in Counters": every live sign-in of the club's account (this counter
// first and marked), when it signed in, when it was last used and from where, with
// "Sign Out" on the others. A counter signed out here must sign in again before it
// can sync. The list is loaded when the dialog opens and again after each sign-out.
class SignedInCountersDialog : public AppDialog
{
    Q_OBJECT
public:
    SignedInCountersDialog(QWidget *parent, SettingsProvider *settings);
    static QCoro::Task<> present(QWidget *parent, SettingsProvider *settings);

    QCoro::Task<> reload();
    // Asks, then signs the sign-in with this id out and reloads the list.
    QCoro::Task<> signOut(qint64 id);
    const QList<AccountSession> &sessions() const { return m_sessions; }

private:
    void showSessions();
    void settle();
    void showMessage(const QString &message, bool retry);
    QWidget *row(const AccountSession &session);

    QPointer<SettingsProvider> m_settings;
    QVBoxLayout *m_list = nullptr;
    QList<AccountSession> m_sessions;
    bool m_busy = false;
};
