/*
 * Sorts the failures of service calls into kinds and words what the synchronisation logs and tells
 * the user. The classifiers test the exception's dynamic type first, so one that is not an
 * ApiException belongs to none of the kinds. Most kinds follow from the HTTP status, but a
 * transport failure is known by its message, and a 404 counts as a deletion only when the service
 * has not been restored. The log and notice functions decide nothing and change no row; they only
 * put a decision already taken into words.
 */
#include "database/sync/EntitySync.h"

#include "core/network/ApiException.h"
#include "database/repositories/ServerItem.h"
#include "database/sync/ServiceRestore.h"

#include <QtDebug>

namespace entitysync {

qint64 serverIdOf(const QVariantMap &item)
{
    // An id that is missing, null or not an integer gives 0, so 0 has to be read as "no id": "17"
    // and 17 give 17, "17a" gives 0.
    return serveritem::integerFromText(item.value(QStringLiteral("id"))).value_or(0);
}

bool isTransportFailure(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    // The whole text is compared, so a failure thrown with other or added words is not recognised
    // as one of transport.
    return api
           && (api->message() == ApiException::noConnectionText() || api->message() == ApiException::timedOutText());
}

bool isGoneFromService(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    return api && api->status() == 404;
}

bool isDeletedOnService(const std::exception &e)
{
    // A service that has lost records also answers 404 for rows nobody deleted. Without the second
    // test those rows would pass for deleted ones.
    return isGoneFromService(e) && !serviceRestore::isServiceRestored(e);
}

bool isRefusedByService(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    // These two statuses object to the content sent, so the same row would be refused again until
    // it is edited. A 409 is not among them; the table store handles that one itself.
    return api && (api->status() == 400 || api->status() == 422);
}

bool isCursorExpired(const std::exception &e)
{
    const auto *api = dynamic_cast<const ApiException *>(&e);
    // 410 concerns the position a pull continues from, not a single row; a row that is gone is the
    // 404 above.
    return api && api->status() == 410;
}

QString describe(const std::exception &e)
{
    // An ApiException has its text ready as a QString; for other types what() is decoded as UTF-8.
    if (const auto *api = dynamic_cast<const ApiException *>(&e))
        return api->message();
    return QString::fromUtf8(e.what());
}

void logRowFailure(const QString &noun, qint64 localId, const char *step, const std::exception &e)
{
    // The four texts go into one arg() call, which fills all places in a single pass, so a "%2"
    // inside a service message is printed as it stands.
    qDebug().noquote() << QStringLiteral("[SYNC ERROR] %1 %2 %3: %4")
                              .arg(noun, QString::number(localId), QLatin1String(step), describe(e));
}

void logRunEnded(const QString &noun, const std::exception &e)
{
    qDebug().noquote() << QStringLiteral("[SYNC ERROR] %1 synchronisation ended: %2").arg(noun, describe(e));
}

void logKeptUnsent(const QString &noun, qint64 localId)
{
    qDebug().noquote() << QStringLiteral("[SYNC] SKIPPED overwrite for %1 %2 (unsynced local)").arg(noun).arg(localId);
}

void logKeptDeleted(const QString &noun, qint64 localId)
{
    qDebug().noquote() << QStringLiteral("[SYNC] SKIPPED service copy of %1 %2 (deleted here, deletion not sent yet)")
                              .arg(noun)
                              .arg(localId);
}

void logDuplicateCreate(const QString &noun, qint64 localId, qint64 serverId)
{
    // The two numbers are of different kinds: the local id of the row that stays, and the server
    // id of the extra copy to be removed there.
    qDebug().noquote() << QStringLiteral(
                              "[SYNC] %1 %2 was created on the service meanwhile; removing the second copy %3")
                              .arg(noun)
                              .arg(localId)
                              .arg(serverId);
}

void logAlreadyGone(const QString &noun, qint64 localId, qint64 serverId)
{
    qDebug().noquote() << QStringLiteral("[SYNC] %1 %2 was already gone from the service (%3); removed here too")
                              .arg(noun)
                              .arg(localId)
                              .arg(serverId);
}

void logSummary(const QString &noun, int sent, int failed, int merged, int removed)
{
    qDebug().noquote() << QStringLiteral("[SYNC] %1 synchronisation done: %2 sent, %3 failed, %4 merged, %5 removed")
                              .arg(noun)
                              .arg(sent)
                              .arg(failed)
                              .arg(merged)
                              .arg(removed);
}

void logChangedDuringFetch(const QString &noun, qint64 localId)
{
    // Unlike in logKeptUnsent, the row was not already waiting to be sent when the pull began; it
    // changed while the answer was under way.
    qDebug().noquote() << QStringLiteral("[SYNC] SKIPPED overwrite for %1 %2 (changed while the list was on its way)")
                              .arg(noun)
                              .arg(localId);
}

void logUnreadable(const QString &noun, qint64 serverId, const std::exception &e)
{
    // The one line here at warning level. what() is decoded as UTF-8 because serveritem builds the
    // message with toStdString, which encodes it so.
    qWarning().noquote() << QStringLiteral("[SYNC ERROR] %1 %2 from the service skipped, local row kept: %3")
                                .arg(noun)
                                .arg(serverId)
                                .arg(QString::fromUtf8(e.what()));
}

void logMappedByKey(const QString &noun, qint64 localId, qint64 serverId)
{
    qDebug().noquote() << QStringLiteral("[SYNC] %1 %2 is the service's %3 (created earlier, answer lost)")
                              .arg(noun)
                              .arg(localId)
                              .arg(serverId);
}

void logPagesDone(const QString &noun, bool whole, int pages)
{
    qDebug().noquote() << QStringLiteral("[SYNC] %1 %2 pulled in %3 page(s)")
                              .arg(noun, whole ? QStringLiteral("list") : QStringLiteral("changes"))
                              .arg(pages);
}

void logCursorExpired(const QString &noun)
{
    qDebug().noquote() << QStringLiteral("[SYNC] the %1 cursor is older than the service's deletion marks; "
                                         "pulling everything")
                              .arg(noun);
}

void logWholeListAnswered(const QString &noun)
{
    qDebug().noquote() << QStringLiteral("[SYNC] the service answered the whole %1 list; pulling it all").arg(noun);
}

void logKeptDeletedOnService(const QString &noun, qint64 localId)
{
    qDebug().noquote() << QStringLiteral("[SYNC] %1 %2 was deleted on the service; kept for its unsent changes")
                              .arg(noun)
                              .arg(localId);
}

void logCrossedWrite(const QString &noun)
{
    qDebug().noquote()
        << QStringLiteral("[SYNC] %1 rows changed here while a page was on its way; asking again").arg(noun);
}

void logServiceRestored(const QString &noun)
{
    qDebug().noquote() << QStringLiteral("[SYNC] %1 pull: the club service lost records; reading it in full").arg(noun);
}

void logRefused(const QString &noun, qint64 localId, const char *step, const std::exception &e)
{
    qDebug().noquote() << QStringLiteral("[SYNC ERROR] %1 %2 %3 refused: %4 (kept until it is edited)")
                              .arg(noun, QString::number(localId), QLatin1String(step), describe(e));
}

QString refusedNotice(const QString &label, const QString &reason)
{
    // The reason gets exactly one closing full stop, so that the next sentence can follow: "name
    // is taken" and "name is taken. " both end as "name is taken."
    QString why = reason.trimmed();
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    return QStringLiteral("The service refused %1: %2 Edit it to send it again.").arg(label, why);
}

namespace {

QString capitalised(QString text)
{
    // at(0) needs a first character, hence the test. Only that one changes, so table “red” becomes
    // Table “red” and the name keeps its own case.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

} // namespace

QString followedDeletionNotice(const QString &label)
{
    // The label opens the sentence here, so it is capitalised; refusedNotice uses it in
    // mid-sentence and leaves it alone.
    return QStringLiteral("%1 was deleted at another counter; the change made here was dropped with it.")
        .arg(capitalised(label));
}

QString madeAgainNotice(const QString &label)
{
    // The opposite outcome to followedDeletionNotice: the row survives the deletion, because
    // dropping it would take the newly made khata with it.
    return QStringLiteral("%1 was deleted at another counter while khata made here was on its way; it is kept and "
                          "sent to the service again with that khata.")
        .arg(capitalised(label));
}

} // namespace entitysync
