// Requests answered side by side by the service's worker threads: many connections moving
// one member's balance and settling the same tickets at once lose and double nothing; a
// request waiting for a row does not hold up the requests of other connections; a request
// that waited for another's write decides on what that write left.

#include "ChangeLog.h"
#include "Crypto.h"
#include "Database.h"
#include "TestService.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QString kEnd = QStringLiteral("2025-03-07 09:45:00");

QJsonObject endedGame(qint64 member)
{
    return {{QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:05:00")},
            {QStringLiteral("end_time"), kEnd},
            {QStringLiteral("game_total"), 300.0},
            {QStringLiteral("game_type"), QStringLiteral("Century")},
            {QStringLiteral("player_mode"), QStringLiteral("Single")},
            {QStringLiteral("member_ids"), QJsonArray{member}},
            {QStringLiteral("refs"), QStringLiteral("service")}};
}

qint64 paisa(double rupees)
{
    return std::llround(rupees * 100);
}

void waitAll(const QList<QNetworkReply *> &replies)
{
    for (QNetworkReply *reply : replies) {
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
}

qint64 idOf(const ApiResult &r)
{
    return r.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
}

// A request sent while another request's write is caught half-way: the test holds that
// write's transaction open (what `meanwhile` wrote), lets the request run into it, and
// commits. `waited`: the request was still unanswered when the write committed.
struct AfterWrite
{
    bool waited = false;
    ApiResult result;
};

AfterWrite sendDuringWrite(TestService &svc, const std::function<void(const Database &)> &meanwhile,
                           const std::function<QNetworkReply *(QNetworkAccessManager &)> &send)
{
    const Database &db = svc.service().database();
    QNetworkAccessManager nam;
    AfterWrite after;
    QNetworkReply *reply = nullptr;
    {
        Transaction other(db);
        meanwhile(db);
        reply = send(nam);
        QTest::qWait(500);
        after.waited = !reply->isFinished();
        other.commit();
    }
    waitAll({reply});
    after.result = TestService::result(reply);
    return after;
}

QNetworkReply *sendForm(QNetworkAccessManager &nam, const QString &url, const QByteArray &contentType,
                        const QByteArray &body, const QByteArray &token = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    return nam.post(request, body);
}

} // namespace

class TestServiceThreads : public QObject
{
    Q_OBJECT

private slots:
    // Four clients of six connections each, all at once on one club: changes of one member's
    // balance (some sent twice side by side, as a counter does when an answer is lost) and
    // several counters settling the same tickets, some of them on that member's khata.
    void oneBalanceAndOneTicketFromManyConnections()
    {
        ServiceConfig config;
        config.workerThreads = 4;
        TestService svc(config);
        QVERIFY(svc.isRunning());
        const qint64 club = svc.createClub(QStringLiteral("race@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("race@club.pk"));
        QVERIFY(!token.isEmpty());
        const ApiResult made = svc.call("POST", QStringLiteral("/api/memcreate"), {{"name", "Ali"}}, token);
        const qint64 ali = made.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
        QVERIFY(ali > 0);
        constexpr int kTickets = 6;
        QList<QJsonArray> tickets;
        for (int t = 0; t < kTickets; ++t) {
            QJsonArray games;
            for (int g = 0; g < 2; ++g)
                games.append(svc.call("POST", QStringLiteral("/api/gameend/1"), endedGame(ali), token)
                                 .json.value(QStringLiteral("data"))
                                 .toObject()
                                 .value(QStringLiteral("id"))
                                 .toInteger());
            tickets << games;
        }
        const qint64 counterBefore = svc.service()
                                         .database()
                                         .scalar(QStringLiteral("SELECT value FROM change_counters WHERE club_id = ?"),
                                                 {club})
                                         .toLongLong();

        std::vector<std::unique_ptr<QNetworkAccessManager>> clients;
        for (int i = 0; i < 4; ++i)
            clients.push_back(std::make_unique<QNetworkAccessManager>());
        const auto post = [&](int client, const QString &path, const QJsonObject &body, const QByteArray &key) {
            return svc.send("POST", path, body, token, {{"Idempotency-Key", key}}, clients.at(client % 4).get());
        };

        constexpr int kChanges = 120;
        QList<QNetworkReply *> changes;
        // Per ticket: the settlements sent (key -> khata), and every reply with its key.
        QList<QHash<QByteArray, bool>> attempts(kTickets);
        QList<QList<QPair<QByteArray, QNetworkReply *>>> settles(kTickets);
        qint64 changedPaisa = 0;
        for (int i = 0; i < kChanges; ++i) {
            const QString kind = i % 3 == 0   ? QStringLiteral("payment")
                                 : i % 7 == 0 ? QStringLiteral("correction")
                                              : QStringLiteral("debit");
            const double amount = kind == QLatin1String("payment")      ? 10.10
                                  : kind == QLatin1String("correction") ? -0.05 * i
                                                                        : 0.01 * (i + 1);
            changedPaisa += kind == QLatin1String("payment") ? -paisa(amount) : paisa(amount);
            const QJsonObject body{{"kind", kind}, {"amount", amount}};
            const QByteArray key = "counter-" + QByteArray::number(i % 3) + ":member_change:" + QByteArray::number(i);
            const QString path = QStringLiteral("/api/members/%1/changes").arg(ali);
            changes << post(i, path, body, key);
            if (i % 5 == 0) // the same change again, racing the first
                changes << post(i + 1, path, body, key);
            // Now and then a round of settlements of one ticket from every client.
            if (i % 20 == 10) {
                const int t = i / 20;
                for (int c = 0; c < 4; ++c) {
                    const bool khata = c % 2 == 0;
                    const QByteArray settleKey = "counter-" + QByteArray::number(c)
                                                 + ":settlement:" + QByteArray::number(t);
                    QJsonObject settlement{{"ticket_id", qint64(1700000000000 + t * 10 + c)},
                                           {"payment_mode", khata ? "khata" : "cash"},
                                           {"game_ids", tickets.at(t)},
                                           {"amount", 600 + c}};
                    if (khata)
                        settlement.insert(QStringLiteral("member_id"), ali);
                    attempts[t].insert(settleKey, khata);
                    settles[t] << qMakePair(settleKey, post(c, QStringLiteral("/api/settle"), settlement, settleKey));
                    if (c == 1) // one counter's settlement sent twice
                        settles[t] << qMakePair(settleKey,
                                                post(c + 1, QStringLiteral("/api/settle"), settlement, settleKey));
                }
            }
        }
        QList<QNetworkReply *> all = changes;
        for (const auto &ticket : std::as_const(settles))
            for (const auto &sent : ticket)
                all << sent.second;
        waitAll(all);

        for (QNetworkReply *reply : std::as_const(changes)) {
            const ApiResult r = TestService::result(reply);
            QVERIFY2(r.status == 200, qPrintable(QString::number(r.status) + QLatin1Char(' ') + r.message()));
        }
        // Each ticket is settled by exactly one of the counters (answered alike every time
        // its settlement is sent); the others are told which one.
        qint64 chargedPaisa = 0;
        int khataWins = 0;
        for (int t = 0; t < kTickets; ++t) {
            QSet<QByteArray> winners;
            QList<ApiResult> refused;
            for (const auto &[key, reply] : std::as_const(settles[t])) {
                const ApiResult r = TestService::result(reply);
                if (r.status == 200)
                    winners.insert(key);
                else
                    refused << r;
                QVERIFY2(r.status == 200 || r.status == 409,
                         qPrintable(QString::number(r.status) + QLatin1Char(' ') + r.message()));
            }
            QCOMPARE(winners.size(), 1);
            const QByteArray winner = *winners.cbegin();
            const bool khata = attempts.at(t).value(winner);
            const int c = winner.mid(8, 1).toInt();
            for (const ApiResult &r : std::as_const(refused)) {
                const QJsonObject there = r.json.value(QStringLiteral("settlement")).toObject();
                QCOMPARE(there.value(QStringLiteral("ticket_id")).toInteger(), 1700000000000 + t * 10 + c);
                QCOMPARE(there.value(QStringLiteral("game_ids")).toArray(), tickets.at(t));
            }
            if (khata) {
                chargedPaisa += paisa(600 + c);
                ++khataWins;
            }
            QCOMPARE(svc.service()
                         .database()
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM settlements WHERE club_id = ? AND game_ids = ?"),
                                 {club, QString::fromUtf8(QJsonDocument(tickets.at(t)).toJson(QJsonDocument::Compact))})
                         .toInt(),
                     1);
        }
        qDeleteAll(all);

        // The balance is every change once plus the khata settlements once.
        const QJsonObject after = svc.call("GET", QStringLiteral("/api/singlemember/%1").arg(ali), {}, token)
                                      .json.value(QStringLiteral("data"))
                                      .toObject();
        QCOMPARE(paisa(after.value(QStringLiteral("current_balance")).toDouble()), changedPaisa + chargedPaisa);
        // One ledger line each, and every line moved the balance the line before it left.
        const QJsonArray ledger = after.value(QStringLiteral("history_log")).toArray(); // newest first
        QCOMPARE(ledger.size(), kChanges + khataWins);
        qint64 running = 0;
        for (qsizetype i = ledger.size() - 1; i >= 0; --i) {
            const QJsonObject line = ledger.at(i).toObject();
            const qint64 amount = paisa(line.value(QStringLiteral("amount")).toDouble());
            running += line.value(QStringLiteral("type")).toString() == QLatin1String("payment") ? -amount : amount;
            QCOMPARE(paisa(line.value(QStringLiteral("balance_after")).toDouble()), running);
        }
        // The club's change numbers: one for every write, none given twice or skipped (the
        // member for each change and each khata settlement, each settlement's games once:
        // the games of one ticket share their number, and no two tickets share one).
        const qint64 counterAfter = svc.service()
                                        .database()
                                        .scalar(QStringLiteral("SELECT value FROM change_counters WHERE club_id = ?"),
                                                {club})
                                        .toLongLong();
        QCOMPARE(counterAfter - counterBefore, qint64(kChanges + khataWins + kTickets));
        QCOMPARE(svc.service()
                     .database()
                     .scalar(QStringLiteral("SELECT COUNT(DISTINCT change_seq) FROM games WHERE club_id = ?"), {club})
                     .toInt(),
                 kTickets);
    }

    // A request that waits for a row another writer holds waits alone: the other threads
    // go on answering the other connections.
    void aWaitingWriteDoesNotHoldUpOtherConnections()
    {
        ServiceConfig config;
        config.workerThreads = 2;
        TestService svc(config);
        QVERIFY(svc.isRunning());
        svc.createClub(QStringLiteral("wait@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("wait@club.pk"));
        const qint64 ali = svc.call("POST", QStringLiteral("/api/memcreate"), {{"name", "Ali"}}, token)
                               .json.value(QStringLiteral("data"))
                               .toObject()
                               .value(QStringLiteral("id"))
                               .toInteger();
        QVERIFY(ali > 0);

        QNetworkAccessManager writer, reader;
        Database &db = svc.service().database();
        QNetworkReply *change = nullptr;
        {
            // Another writer (here: the test, on a connection of its own) holds the member.
            Transaction hold(db);
            db.scalar(QStringLiteral("SELECT current_balance FROM members WHERE id = ?") + db.dialect().lockRows(),
                      {ali});
            change = svc.send("POST", QStringLiteral("/api/members/%1/changes").arg(ali),
                              {{"kind", "debit"}, {"amount", 50}}, token, {{"Idempotency-Key", "wait:1"}}, &writer);
            QTest::qWait(300);
            QVERIFY(!change->isFinished());
            QNetworkReply *tables = svc.send("GET", QStringLiteral("/api/tables"), {}, token, {}, &reader);
            QTRY_VERIFY_WITH_TIMEOUT(tables->isFinished(), 4000);
            QCOMPARE(TestService::result(tables).status, 200);
            QVERIFY(!change->isFinished());
            hold.commit();
        }
        QTRY_VERIFY_WITH_TIMEOUT(change->isFinished(), 10000);
        const ApiResult done = TestService::result(change);
        QCOMPARE(done.status, 200);
        QCOMPARE(done.json.value(QStringLiteral("new_balance")).toDouble(), 50.0);
    }

    // Removals of one record from two counters at once: the one that waited finds the record
    // gone and says so, and the record has one deletion mark (one change for the counters
    // to pull), not two.
    void aRemovalThatWaitedFindsTheRecordGone_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("createPath");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("deletePath");
        QTest::newRow("table") << "tables" << "/api/tables" << QJsonObject{{"table_name", "Table 9"}}
                               << "/api/tables/%1";
        QTest::newRow("price list") << "pricelists" << "/api/pricelists"
                                    << QJsonObject{{"game_type", "Century"}, {"cost", 300}} << "/api/pricelists/%1";
        QTest::newRow("product") << "products" << "/api/products"
                                 << QJsonObject{{"name", "Cola"}, {"cost", 120}, {"category", "Drinks"}, {"quantity", 0}}
                                 << "/api/products/%1";
        QTest::newRow("expense") << "expenses" << "/api/expenses"
                                 << QJsonObject{{"name", "Chalk"}, {"cost", 250}, {"date", "2025-03-07"}}
                                 << "/api/deleteexpenses/%1";
        QTest::newRow("game") << "games" << "/api/gameend/1"
                              << QJsonObject{{"start_time", "2025-03-07 09:05:00"}, {"end_time", kEnd},
                                             {"game_total", 300.0}, {"game_type", "Century"}}
                              << "/api/delete/%1";
        QTest::newRow("member") << "members" << "/api/memcreate" << QJsonObject{{"name", "Ali"}}
                                << "/api/deletemember/%1";
    }
    void aRemovalThatWaitedFindsTheRecordGone()
    {
        QFETCH(QString, table);
        QFETCH(QString, createPath);
        QFETCH(QJsonObject, body);
        QFETCH(QString, deletePath);
        TestService svc;
        QVERIFY(svc.isRunning());
        const qint64 club = svc.createClub(QStringLiteral("gone@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("gone@club.pk"));
        const ApiResult made = svc.call("POST", createPath, body, token);
        QVERIFY2(made.status == 201 || made.status == 200, qPrintable(made.message()));
        const qint64 id = idOf(made);
        QVERIFY(id > 0);

        const AfterWrite second = sendDuringWrite(
            svc,
            [&](const Database &db) { // the first removal, as the service makes it
                db.exec(QStringLiteral("DELETE FROM %1 WHERE id = ? AND club_id = ?").arg(table), {id, club});
                changelog::markDeleted(db, table, club, id, 1741338000);
            },
            [&](QNetworkAccessManager &nam) {
                return svc.send("DELETE", deletePath.arg(id), {}, token, {}, &nam);
            });
        QVERIFY(second.waited);
        QCOMPARE(second.result.status, 404);
        QCOMPARE(svc.service()
                     .database()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM deletion_marks WHERE club_id = ? AND entity = ? "
                                            "AND record_id = ?"),
                             {club, table, id})
                     .toInt(),
                 1);
    }

    // A game settled on khata at another counter while this one removes it: the removal
    // waits for the settlement and then refuses, so the member's debit keeps its game.
    void aGameSettledOnKhataMeanwhileIsNotRemoved()
    {
        TestService svc;
        QVERIFY(svc.isRunning());
        const qint64 club = svc.createClub(QStringLiteral("kept@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("kept@club.pk"));
        const qint64 ali = idOf(svc.call("POST", QStringLiteral("/api/memcreate"), {{"name", "Ali"}}, token));
        const qint64 game = idOf(svc.call("POST", QStringLiteral("/api/gameend/1"), endedGame(ali), token));
        QVERIFY(ali > 0 && game > 0);

        const AfterWrite removal = sendDuringWrite(
            svc,
            [&](const Database &db) {
                db.exec(QStringLiteral("UPDATE games SET status = 'paid', payment_mode = 'khata', ticket_id = ? "
                                       "WHERE id = ? AND club_id = ?"),
                        {qint64(1741338000000), game, club});
                changelog::touch(db, QStringLiteral("games"), club, game);
            },
            [&](QNetworkAccessManager &nam) {
                return svc.send("DELETE", QStringLiteral("/api/delete/%1").arg(game), {}, token, {}, &nam);
            });
        QVERIFY(removal.waited);
        QCOMPARE(removal.result.status, 409);
        QVERIFY(svc.service()
                    .database()
                    .scalar(QStringLiteral("SELECT id FROM games WHERE id = ?"), {game})
                    .isValid());
    }

    // One reset link opened twice at once (two tabs, a mail scanner and the owner): the
    // password changes once; the use that waited is told the link is spent.
    void aResetLinkWorksOnceWhenUsedTwiceAtOnce()
    {
        TestService svc;
        QVERIFY(svc.isRunning());
        const qint64 club = svc.createClub(QStringLiteral("reset@club.pk"));
        QCOMPARE(svc.call("POST", QStringLiteral("/api/forgot-password"), {{"email", "reset@club.pk"}}).status, 200);
        QFile outbox(svc.service().config().outboxPath);
        QVERIFY(outbox.open(QIODevice::ReadOnly));
        const QByteArray link =
            QRegularExpression(QStringLiteral("token=([0-9a-f]{64})")).match(QString::fromUtf8(outbox.readAll()))
                .captured(1)
                .toLatin1();
        QCOMPARE(link.size(), 64);
        const QString firstHash = crypto::hashPassword(QStringLiteral("first use of the link"), true);

        const AfterWrite second = sendDuringWrite(
            svc,
            [&](const Database &db) { // the first use, as the service makes it
                db.exec(QStringLiteral("UPDATE accounts SET password_hash = ? WHERE id = ?"), {firstHash, club});
                db.exec(QStringLiteral("DELETE FROM password_resets WHERE account_id = ?"), {club});
            },
            [&](QNetworkAccessManager &nam) {
                return sendForm(nam, svc.baseUrl() + QStringLiteral("/reset-password"),
                                "application/x-www-form-urlencoded",
                                "token=" + link + "&password=second+use+of+it&password_confirmation=second+use+of+it");
            });
        QVERIFY(second.waited);
        QCOMPARE(second.result.status, 422);
        QCOMPARE(svc.service()
                     .database()
                     .scalar(QStringLiteral("SELECT password_hash FROM accounts WHERE id = ?"), {club})
                     .toString(),
                 firstHash);
    }

    // Two logos sent at once: the one that waited replaces the other's, and its file goes;
    // no logo file is left that no club names.
    void twoLogosAtOnceLeaveNoStrayFile()
    {
        TestService svc;
        QVERIFY(svc.isRunning());
        const qint64 club = svc.createClub(QStringLiteral("logo@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("logo@club.pk"));
        const QString logos = svc.service().config().storageDir + QStringLiteral("/logos/");
        const QString other = QStringLiteral("logos/0123456789abcdef0123456789abcdef.png");
        QFile otherFile(svc.service().config().storageDir + QLatin1Char('/') + other);

        const QByteArray boundary = "tavrel-logo";
        const QByteArray form = "--" + boundary
                                + "\r\nContent-Disposition: form-data; name=\"logo\"; filename=\"logo.png\"\r\n"
                                  "Content-Type: image/png\r\n\r\n"
                                + tinyPng() + "\r\n--" + boundary + "--\r\n";
        const AfterWrite second = sendDuringWrite(
            svc,
            [&](const Database &db) { // the other logo, stored and being named
                QVERIFY(otherFile.open(QIODevice::WriteOnly));
                otherFile.write(tinyPng());
                otherFile.close();
                db.exec(QStringLiteral("UPDATE accounts SET logo_path = ? WHERE id = ?"), {other, club});
            },
            [&](QNetworkAccessManager &nam) {
                return sendForm(nam, svc.baseUrl() + QStringLiteral("/api/update-club"),
                                "multipart/form-data; boundary=" + boundary, form, token);
            });
        QVERIFY(second.waited);
        QCOMPARE(second.result.status, 200);
        const QString named = svc.service()
                                  .database()
                                  .scalar(QStringLiteral("SELECT logo_path FROM accounts WHERE id = ?"), {club})
                                  .toString();
        QVERIFY(named != other);
        QCOMPARE(QDir(logos).entryList(QDir::Files), QStringList{named.mid(QStringLiteral("logos/").size())});
    }

    // An in-memory database is its connection's own: a second thread would open an empty
    // one of its own. Its requests, from several connections at once, all reach the one.
    void anInMemoryDatabaseIsOneForAllRequests()
    {
        if (TestService::onPostgres())
            QSKIP("an in-memory database is SQLite's");
        ServiceConfig config;
        config.dbPath = QStringLiteral(":memory:");
        config.workerThreads = 3;
        TestService svc(config);
        QVERIFY(svc.isRunning());
        svc.createClub(QStringLiteral("memory@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("memory@club.pk"));
        QCOMPARE(token.size(), 64);
        std::vector<std::unique_ptr<QNetworkAccessManager>> clients;
        QList<QNetworkReply *> made;
        for (int i = 0; i < 6; ++i) {
            clients.push_back(std::make_unique<QNetworkAccessManager>());
            made << svc.send("POST", QStringLiteral("/api/tables"), {{"table_name", QStringLiteral("Table %1").arg(i)}},
                             token, {}, clients.back().get());
        }
        waitAll(made);
        for (QNetworkReply *reply : std::as_const(made))
            QCOMPARE(TestService::result(reply).status, 201);
        const ApiResult tables = svc.call("GET", QStringLiteral("/api/tables"), {}, token);
        QCOMPARE(tables.json.value(QStringLiteral("data")).toArray().size(), 6);
    }

    // The service stops while sign-ins wait for their hashes and connections are open: it
    // ends without touching what is gone, and leaves nothing behind (the sanitizer's leak
    // check at exit sees to that).
    void stopsWithSignInsInFlight()
    {
        QNetworkAccessManager nam;
        QList<QNetworkReply *> replies;
        {
            ServiceConfig config;
            config.workerThreads = 3;
            TestService svc(config, true);
            QVERIFY(svc.isRunning());
            svc.createClub(QStringLiteral("stop@club.pk"));
            for (int i = 0; i < 12; ++i)
                replies << svc.send("POST", QStringLiteral("/api/login"),
                                    {{"email", "stop@club.pk"}, {"password", "secret123456"}}, {}, {}, &nam);
            QTRY_VERIFY(std::any_of(replies.cbegin(), replies.cend(), [](QNetworkReply *r) { return r->isFinished(); }));
        }
        // Every client hears something: an answer, or the connection closing.
        waitAll(replies);
        qDeleteAll(replies);
    }
};

QTEST_GUILESS_MAIN(TestServiceThreads)
#include "tst_service_threads.moc"
