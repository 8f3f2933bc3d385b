// Service faults in the middle of a game synchronisation. Whatever goes wrong with
// one answer, the next synchronisation with a healthy service must end with every
// local game still here and exactly one record of each on the service and here.
//
// The scripted server plays a small club service: it stores what it is sent (by key
// for a first send, by id for a resend) and lists it back, so that a fault that
// strikes after the service stored a game is seen as it would be in the club.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/GameDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "fixtures/LocalRows.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/TestEnv.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

#include <chrono>
#include <memory>

namespace {

GameDao &games()
{
    return GameDao::instance();
}

enum class Fault { ServerError, HtmlPage, TruncatedJson, Unauthorised, DroppedAfterCommit, SlowPastTheLimit };

// The club service as far as games go.
class GameStore
{
public:
    // The answer to one request. While a fault is armed, every request of its
    // stage meets it (the client's own repeats of a dropped request too).
    FakeResponse answer(const FakeRequest &request)
    {
        const bool create = request.method == "POST" && request.path.startsWith("/api/gameend/");
        const bool list = request.method == "GET"
                          && (request.path == "/api/all" || request.path.startsWith("/api/all?"));
        const bool hit = m_fault && ((m_stage == "create" && create) || (m_stage == "list" && list));
        FakeResponse normal = FakeResponse::json(404, {{"message", "No route"}});
        if (create && (!hit || commits(*m_fault)))
            normal = store(request);
        else if (list)
            normal = listAll();
        return hit ? faulty(*m_fault, normal) : normal;
    }

    void arm(Fault fault, const QByteArray &stage)
    {
        m_fault = fault;
        m_stage = stage;
    }
    void disarm() { m_fault.reset(); }

    int records() const { return int(m_games.size()); }

private:
    static bool commits(Fault fault)
    {
        // A 500 or a refused token means nothing was stored; the other faults strike
        // the answer after the service stored the game.
        return fault != Fault::ServerError && fault != Fault::Unauthorised;
    }

    static FakeResponse faulty(Fault fault, FakeResponse normal)
    {
        switch (fault) {
        case Fault::ServerError:
            return FakeResponse::json(500, {{"message", "Server error"}});
        case Fault::HtmlPage:
            return FakeResponse::raw(502, "<html><body>Bad gateway</body></html>");
        case Fault::TruncatedJson:
            return FakeResponse::raw(200, normal.body.left(normal.body.size() / 2), "application/json");
        case Fault::Unauthorised:
            return FakeResponse::json(401, {{"message", "Unauthenticated."}});
        case Fault::DroppedAfterCommit:
            return FakeResponse::dropped();
        case Fault::SlowPastTheLimit:
            return normal.after(900);
        }
        return normal;
    }

    FakeResponse store(const FakeRequest &request)
    {
        QJsonObject body = request.json();
        const QString key = QString::fromUtf8(request.header("Idempotency-Key"));
        qint64 id = 0;
        if (body.contains("server_id")) {
            id = body.value("server_id").toInteger();
            if (!m_games.contains(id))
                return FakeResponse::json(404, {{"message", "Game not found."}});
        } else if (!key.isEmpty() && m_keys.contains(key)) {
            id = m_keys.value(key);
        } else {
            id = m_nextId++;
            if (!key.isEmpty())
                m_keys.insert(key, id);
        }
        QJsonObject game = body;
        game.insert("id", id);
        game.insert("server_id", id);
        game.insert("table_id", request.path.mid(QByteArray("/api/gameend/").size()).toLongLong());
        game.insert("total_price", body.value("game_total"));
        game.insert("snooker_club_id", 7);
        game.insert("idempotency_key", key.isEmpty() ? QJsonValue() : QJsonValue(key));
        m_games.insert(id, game);
        return FakeResponse::json(201, {{"status", true}, {"data", game}});
    }

    FakeResponse listAll() const
    {
        QJsonArray data;
        for (const QJsonObject &g : m_games)
            data.append(g);
        return FakeResponse::json(200, {{"status", true}, {"data", data}});
    }

    QMap<qint64, QJsonObject> m_games;
    QHash<QString, qint64> m_keys;
    qint64 m_nextId = 100;
    std::optional<Fault> m_fault;
    QByteArray m_stage;
};

qint64 finishedGame(qint64 tableId, double total)
{
    return games().insertOrReplace(GameModel({.tableId = tableId,
                                              .snookerClubId = 7,
                                              .gameType = QStringLiteral("Frame"),
                                              .playerMode = QStringLiteral("Single"),
                                              .startTime = QStringLiteral("2025-03-07 09:00:00"),
                                              .endTime = QStringLiteral("2025-03-07 09:30:00"),
                                              .pricePerMinute = total,
                                              .totalPrice = total,
                                              .isSynced = 0,
                                              .status = QStringLiteral("unpaid")}));
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestSyncFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeHttpServer> m_fake;
    GameStore m_store;

    void signIn()
    {
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
    }

    // The monitoring screen's sync control, then a load of the game list.
    void synchronise()
    {
        QCoro::waitFor(GameRepository::instance().syncPending());
        QCoro::waitFor(GameRepository::instance().syncWithServer());
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        signIn();
        ApiClient::instance().resetSettingsForTesting();
        ApiClient::instance().setTimeout(std::chrono::milliseconds(400));
        m_store = GameStore();
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        m_fake->useAsService();
        // Answers are worked out as each request arrives, before the server replies.
        connect(m_fake.get(), &FakeHttpServer::requestReceived, this,
                [this](const FakeRequest &request) { m_fake->enqueue(m_store.answer(request)); });
        ConnectivityService::instance().setOverrideForTesting(true);
        localrows::sameIdsAsService();
    }
    void cleanup()
    {
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        ApiClient::instance().resetSettingsForTesting();
        m_fake.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void nothingLostNothingDoubled_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("stage");
        const QList<QPair<const char *, Fault>> faults = {
            {"500", Fault::ServerError},
            {"HTML answer", Fault::HtmlPage},
            {"truncated JSON", Fault::TruncatedJson},
            {"401 in the middle", Fault::Unauthorised},
            {"connection dropped after the service committed", Fault::DroppedAfterCommit},
            {"slow answer past the limit", Fault::SlowPastTheLimit},
        };
        for (const auto &[name, fault] : faults) {
            QTest::addRow("%s on a create", name) << fault << QByteArray("create");
            QTest::addRow("%s on the list", name) << fault << QByteArray("list");
        }
    }
    void nothingLostNothingDoubled()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, stage);
        const qint64 first = finishedGame(1, 300);
        const qint64 second = finishedGame(2, 500);

        m_store.arm(fault, stage);
        synchronise();
        m_store.disarm();
        // A 401 ends the session: the staff sign in again before the next sync.
        if (SessionManager::instance().token().isEmpty())
            signIn();
        QTest::qWait(1000); // a late answer arrives and is thrown away
        synchronise();

        const QList<GameModel> all = games().getAll();
        QSet<qint64> serverIds;
        for (const GameModel &g : all) {
            QVERIFY2(g.serverId(), "a game was left unsent");
            serverIds.insert(*g.serverId());
            QCOMPARE(g.isSynced(), 1);
        }
        QCOMPARE(all.size(), 2);
        QVERIFY(games().getById(first) && games().getById(second));
        QCOMPARE(serverIds.size(), 2);
        QCOMPARE(m_store.records(), 2);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
