#include "providers/TableSessions.h"

#include "core/session/Preferences.h"
#include "providers/LogFrame.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtDebug>

TableSessions::TableSessions(RunningGame runningGame)
    : m_runningGame(std::move(runningGame))
{}

QString TableSessions::sessionKey(qint64 tableId)
{
    return QStringLiteral("table_session_%1").arg(tableId);
}

QString TableSessions::extrasKey(qint64 tableId)
{
    return QStringLiteral("table_session_%1_items").arg(tableId);
}

const TableSession *TableSessions::find(qint64 tableId) const
{
    const auto found = m_sessions.constFind(tableId);
    return found == m_sessions.cend() ? nullptr : &*found;
}

void TableSessions::start(qint64 tableId, const QString &gameType, double rate, const QString &mode, const QString &at)
{
    TableSession session;
    session.types = {gameType};
    session.cost = rate;
    session.count = 1;
    session.startTimes = {at};
    session.endTimes = {std::nullopt};
    session.modes = {mode};
    session.gameCosts = {rate};
    m_sessions.insert(tableId, session);
    save(tableId);
}

void TableSessions::add(qint64 tableId, const QString &gameType, double rate, const QString &mode, const QString &at)
{
    TableSession &session = m_sessions[tableId];
    for (qsizetype i = session.endTimes.size() - 1; i >= 0; --i) {
        if (!session.endTimes.at(i)) {
            session.endTimes[i] = at;
            break;
        }
    }
    session.types.append(gameType);
    session.cost += rate;
    session.count += 1;
    session.startTimes.append(at);
    session.endTimes.append(std::nullopt);
    session.modes.append(mode);
    session.gameCosts.append(rate);
    save(tableId);
}

void TableSessions::finalize(qint64 tableId, const QString &at)
{
    const auto found = m_sessions.find(tableId);
    if (found == m_sessions.end())
        return;
    for (auto &end : found->endTimes)
        if (!end)
            end = at;
    save(tableId);
}

void TableSessions::clear(qint64 tableId)
{
    m_sessions.remove(tableId);
    m_extras.remove(tableId);
    try {
        Preferences::instance().remove(sessionKey(tableId));
        Preferences::instance().remove(extrasKey(tableId));
        Preferences::instance().sync();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[GAME] Session of table %1 not removed: %2")
                                    .arg(tableId)
                                    .arg(QString::fromUtf8(e.what()));
    }
}

void TableSessions::save(qint64 tableId) const
{
    // Written through at once: a save that waited for the next idle moment would be
    // lost by a crash, and the database already holds the game it belongs to.
    try {
        const auto found = m_sessions.constFind(tableId);
        if (found == m_sessions.cend())
            return;
        Preferences::instance().setString(sessionKey(tableId), found->toJsonText());
        Preferences::instance().sync();
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("[GAME] Session of table %1 not saved: %2").arg(tableId).arg(QString::fromUtf8(e.what()));
    }
}

TableSessions::Loaded TableSessions::load(qint64 tableId)
{
    // The goods and member of the running game come back even when its session
    // did not (they carry the game's id, so they never join another game).
    if (!m_extras.contains(tableId))
        loadExtras(tableId);
    const auto text = Preferences::instance().getString(sessionKey(tableId));
    if (!text)
        return Loaded::Nothing;
    const auto session = TableSession::fromJsonText(*text);
    if (!session) {
        qWarning().noquote() << QStringLiteral("[GAME] Saved session of table %1 is unreadable; ignored").arg(tableId);
        return Loaded::Nothing;
    }

    // A session lives exactly as long as the table's game runs. If the program ended
    // between a start's two writes (session saved, game not yet stored) or a stop's
    // (game ended, session not yet removed), the saved session describes no game:
    // restoring it would charge its games again on the next start.
    try {
        if (!m_runningGame(tableId)) {
            qDebug().noquote()
                << QStringLiteral("[GAME] Saved session of table %1 has no running game; dropped").arg(tableId);
            m_sessions.remove(tableId);
            m_extras.remove(tableId);
            Preferences::instance().remove(sessionKey(tableId));
            Preferences::instance().remove(extrasKey(tableId));
            Preferences::instance().sync();
            return Loaded::Dropped;
        }
    } catch (const std::exception &e) {
        // Without the database to ask, the saved session is the best we know.
        qWarning().noquote() << QStringLiteral("[GAME] Running game of table %1 not checked: %2")
                                    .arg(tableId)
                                    .arg(QString::fromUtf8(e.what()));
    }

    m_sessions.insert(tableId, *session);
    logFrame(QStringLiteral("SESSION RESTORED"), {{QStringLiteral("tableId"), tableId},
                                                  {QStringLiteral("types"), session->types},
                                                  {QStringLiteral("totalCost"), session->cost},
                                                  {QStringLiteral("gameCount"), session->count}});
    return Loaded::Restored;
}

void TableSessions::keepExtras(qint64 tableId, const RunningExtras &extras)
{
    m_extras.insert(tableId, extras);
    QVariantList canteen;
    for (const SelectedCanteenItem &item : extras.canteenItems)
        canteen.append(QVariantMap{{QStringLiteral("product"), item.product.toJson()},
                                   {QStringLiteral("quantity"), item.quantity}});
    const QVariantMap saved{
        {QStringLiteral("game_id"), extras.gameId},
        {QStringLiteral("member"), extras.member ? QVariant(extras.member->toJson()) : QVariant()},
        {QStringLiteral("canteen"), canteen},
    };
    // Written through at once, like the session: the stock is already down.
    try {
        Preferences::instance().setString(
            extrasKey(tableId),
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(saved)).toJson(QJsonDocument::Compact)));
        Preferences::instance().sync();
    } catch (const std::exception &e) {
        qWarning().noquote()
            << QStringLiteral("[GAME] Items of table %1 not saved: %2").arg(tableId).arg(QString::fromUtf8(e.what()));
    }
}

std::optional<TableSessions::RunningExtras> TableSessions::extras(qint64 tableId, qint64 gameId) const
{
    const auto found = m_extras.constFind(tableId);
    if (found == m_extras.cend() || found->gameId != gameId)
        return std::nullopt;
    return *found;
}

void TableSessions::loadExtras(qint64 tableId)
{
    const auto text = Preferences::instance().getString(extrasKey(tableId));
    if (!text)
        return;
    const QVariantMap saved = QJsonDocument::fromJson(text->toUtf8()).object().toVariantMap();
    RunningExtras extras;
    extras.gameId = saved.value(QStringLiteral("game_id")).toLongLong();
    try {
        const QVariant member = saved.value(QStringLiteral("member"));
        if (member.typeId() == QMetaType::QVariantMap)
            extras.member = MemberModel::fromJson(member.toMap());
        for (const QVariant &line : saved.value(QStringLiteral("canteen")).toList()) {
            const QVariantMap map = line.toMap();
            const int quantity = map.value(QStringLiteral("quantity")).toInt();
            if (quantity > 0)
                extras.canteenItems.append(SelectedCanteenItem{
                    ProductModel::fromJson(map.value(QStringLiteral("product")).toMap()), quantity});
        }
    } catch (const std::exception &e) {
        // Whatever could be read is kept: an item dropped here is an item unbilled.
        qWarning().noquote() << QStringLiteral("[GAME] Saved items of table %1 partly unreadable: %2")
                                    .arg(tableId)
                                    .arg(QString::fromUtf8(e.what()));
    }
    try {
        const auto running = m_runningGame(tableId);
        if (!running || running->id() != extras.gameId) {
            // Left over from a game that has ended: nothing to bring back.
            Preferences::instance().remove(extrasKey(tableId));
            Preferences::instance().sync();
            return;
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[GAME] Running game of table %1 not checked: %2")
                                    .arg(tableId)
                                    .arg(QString::fromUtf8(e.what()));
    }
    if (extras.gameId > 0)
        m_extras.insert(tableId, extras);
}
