#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

// One live sign-in of the club's account, as the service lists them: each counter
// (or browser) that signed in and has not signed out or expired.
struct AccountSession
{
    qint64 id = 0;
    QDateTime signedInAt;                // local time; invalid when the service did not say
    std::optional<QDateTime> lastUsedAt; // local time
    QString client;                      // the address it signed in from; empty when unknown
    bool current = false;                // the sign-in of this counter

    // Reads the service's list ("data" of the sessions answer). Entries without a
    // whole-number id are left out: there would be nothing to end.
    static QList<AccountSession> listFrom(const QVariant &data);
};
