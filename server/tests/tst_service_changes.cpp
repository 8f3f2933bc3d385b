// What changed since a device last asked: the list routes' pages, the removed ids they carry,
// writers that keep writing during a paged pull, and the whole list for those who ask as before.

#include "Database.h"
#include "TestService.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkReply>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

// Builds a game as a counter posts it. The minute argument wraps at 60 and is padded to two
// digits, while the total keeps the full number: 7 gives 09:07 and 307, 99 gives 09:39 and 399.
// With a server id the same route updates that game and answers 200; without one it creates a game
// and answers 201, which create() expects.
QJsonObject gameBody(int minute, std::optional<qint64> serverId = std::nullopt,
                     const QString &status = QStringLiteral("unpaid"))
{
    QJsonObject o{
        {QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:%1:00").arg(minute % 60, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("game_total"), 300.0 + minute},
        {QStringLiteral("game_type"), QStringLiteral("Century")},
        {QStringLiteral("status"), status}};
    if (serverId)
        o.insert(QStringLiteral("server_id"), *serverId);
    return o;
}

// What the tests shared by the four lists need to know of one of them, so that one test body can
// run over them all.
struct Family
{
    QString listPath;
    QString createPath;
    // Holds a %1 that the caller fills with the record's id through arg().
    QString deletePath;
    // Makes the body of a create request; different numbers give records that can be told apart.
    std::function<QJsonObject(int)> body;
};

// Looks up the routes and the body maker by the name used in the test data rows. Any name other
// than games, members or tables falls through to expenses, so a new list needs its own branch
// before the last return.
Family family(const QString &name)
{
    if (name == QLatin1String("games"))
        return {QStringLiteral("/api/all"), QStringLiteral("/api/gameend/2"), QStringLiteral("/api/delete/%1"),
                [](int i) { return gameBody(i); }};
    if (name == QLatin1String("members"))
        return {QStringLiteral("/api/allmembers"), QStringLiteral("/api/memcreate"),
                QStringLiteral("/api/deletemember/%1"), [](int i) {
                    return QJsonObject{{QStringLiteral("name"), QStringLiteral("Member %1").arg(i)}};
                }};
    // Tables are listed and created on the same path; only the HTTP method tells the two requests
    // apart.
    if (name == QLatin1String("tables"))
        return {QStringLiteral("/api/tables"), QStringLiteral("/api/tables"), QStringLiteral("/api/tables/%1"),
                [](int i) {
                    return QJsonObject{{QStringLiteral("table_name"), QStringLiteral("Table %1").arg(i)}};
                }};
    return {QStringLiteral("/api/allexpenses"), QStringLiteral("/api/expenses"),
            QStringLiteral("/api/deleteexpenses/%1"), [](int i) {
                return QJsonObject{{QStringLiteral("name"), QStringLiteral("Chalk %1").arg(i)},
                                   {QStringLiteral("cost"), 50 + i},
                                   {QStringLiteral("date"), QStringLiteral("2025-03-07")}};
            }};
}

// A device's copy of one list, kept up to date page by page as the program does.
struct Copy
{
    // Keyed by id, so a record that comes again replaces its older version instead of standing
    // twice.
    QMap<qint64, QJsonObject> rows;
    QString cursor;
    int pages = 0;
    // Counts each row as it arrives, repeats included. The map hides a row sent twice; comparing
    // this number with the expected one brings it out.
    int rowsReceived = 0;

    // Takes in one page: changed rows first, then removals, then the new cursor. With that order
    // an id found in both lists of one answer ends up removed. The cursor is replaced, never
    // merged, so pages must be applied in the order they were asked for; an answer without "next"
    // leaves it empty, and the following pull starts from the beginning.
    void apply(const QJsonObject &answer)
    {
        for (const QJsonValue &v : answer.value(QStringLiteral("data")).toArray()) {
            rows.insert(v.toObject().value(QStringLiteral("id")).toInteger(), v.toObject());
            ++rowsReceived;
        }
        for (const QJsonValue &v : answer.value(QStringLiteral("deleted")).toArray())
            rows.remove(v.toInteger());
        cursor = answer.value(QStringLiteral("next")).toString();
        ++pages;
    }
};

// An empty cursor leaves "since" out altogether, which is how a first pull is asked for. The limit
// is sent either way, and that makes the answer a page rather than the whole list. The cursor is
// percent-encoded so that it reaches the service unchanged whatever characters it holds.
QString pagePath(const QString &listPath, const QString &cursor, int limit)
{
    QString path = listPath + QStringLiteral("?limit=%1").arg(limit);
    if (!cursor.isEmpty())
        path += QStringLiteral("&since=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
    return path;
}

} // namespace

// Runs each test against its own service with two clubs. Tests write through create() or direct
// calls, pull with page() or pullAll() into a Copy, and then hold that copy against wholeList(),
// the answer a device gets when it sends no parameters. Equality of the two is the main rule
// checked here: whatever happened between pages, a device that follows its cursors must end with
// the same rows.
class TestServiceChanges : public QObject
{
    Q_OBJECT

private:
    // Made anew in init() and dropped in cleanup(), so ids, cursors and clock changes never pass
    // from one test or data row to the next.
    std::unique_ptr<TestService> m_svc;
    QByteArray m_a, m_a2, m_b; // club A on two counters, club B

    // Posts a record and returns the id the service gave it. Anything but a 201 is only logged,
    // and an answer without an id yields 0, so a test that depends on the record has to check the
    // id or the list afterwards.
    qint64 create(const QString &path, const QJsonObject &body, const QByteArray &token)
    {
        const ApiResult r = m_svc->call("POST", path, body, token);
        if (r.status != 201)
            qWarning() << "create failed" << path << r.status << r.body;
        return r.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    }
    // Asks for one page and returns its JSON whatever the status, with a warning when it is not
    // 200. Tests that expect a refusal call the service directly instead, since they need the
    // status.
    QJsonObject page(const QString &listPath, const QString &cursor, int limit, const QByteArray &token)
    {
        const ApiResult r = m_svc->call("GET", pagePath(listPath, cursor, limit), {}, token);
        if (r.status != 200)
            qWarning() << "page failed" << listPath << r.status << r.body;
        return r.json;
    }
    // Pulls pages until the service says there are no more.
    void pullAll(Copy &copy, const QString &listPath, int limit, const QByteArray &token)
    {
        for (int guard = 0; guard < 1000; ++guard) {
            const QJsonObject answer = page(listPath, copy.cursor, limit, token);
            copy.apply(answer);
            if (!answer.value(QStringLiteral("has_more")).toBool())
                return;
        }
        // QFAIL records the failure and returns from this helper only; the calling test goes on to
        // its next check.
        QFAIL("the pages never ended");
    }
    // The whole list as it is answered without a cursor (members' ledgers left aside:
    // pages do not carry them).
    QMap<qint64, QJsonObject> wholeList(const QString &listPath, const QByteArray &token)
    {
        QMap<qint64, QJsonObject> rows;
        const ApiResult r = m_svc->call("GET", listPath, {}, token);
        for (const QJsonValue &v : r.json.value(QStringLiteral("data")).toArray()) {
            QJsonObject row = v.toObject();
            // Without this the members' rows would never equal those gathered from pages. For the
            // other lists there is no such key and the call does nothing.
            row.remove(QStringLiteral("history_log"));
            rows.insert(row.value(QStringLiteral("id")).toInteger(), row);
        }
        return rows;
    }

    // Marks kept two days: well within a sign-in's life, so the clock can pass them.
    static ServiceConfig shortMarks()
    {
        ServiceConfig config;
        config.deletionMarkDays = 2;
        return config;
    }

private slots:
    // Qt Test runs this before every test function and again before every data row, so each gets a
    // new service, both clubs and three sign-ins.
    void init()
    {
        // The test's own name chooses the configuration: any name with "marks" in it, in either
        // case, gets the two-day period. Renaming such a test, or using the word in another one's
        // name, changes the settings it runs under.
        const QString test = QString::fromLatin1(QTest::currentTestFunction());
        m_svc = std::make_unique<TestService>(
            test.contains(QLatin1String("marks"), Qt::CaseInsensitive) ? shortMarks() : ServiceConfig());
        QVERIFY(m_svc->isRunning());
        m_svc->createClub(QStringLiteral("a@club.pk"));
        m_svc->createClub(QStringLiteral("b@club.pk"));
        m_a = m_svc->login(QStringLiteral("a@club.pk"));
        // A second sign-in to the same account gives the other counter its own token, so writes by
        // m_a2 belong to club A but come from another session than the one pulling.
        m_a2 = m_svc->login(QStringLiteral("a@club.pk"));
        m_b = m_svc->login(QStringLiteral("b@club.pk"));
        QVERIFY(!m_a.isEmpty() && !m_a2.isEmpty() && !m_b.isEmpty());
    }
    void cleanup() { m_svc.reset(); }

    void pagesCoverTheWholeListOnce_data()
    {
        QTest::addColumn<QString>("name");
        // Each string serves both as the row's label and as the key that family() looks up.
        for (const char *name : {"games", "members", "tables", "expenses"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void pagesCoverTheWholeListOnce()
    {
        QFETCH(QString, name);
        const Family f = family(name);
        for (int i = 0; i < 7; ++i)
            QVERIFY(create(f.createPath, f.body(i), m_a) > 0);
        create(f.createPath, f.body(99), m_b); // another club's record never shows

        Copy copy;
        QList<int> sizes;
        // The pages are pulled by hand rather than with pullAll() because the size of each one is
        // checked. The guard stops the test from looping forever if has_more stayed true.
        for (int guard = 0; guard < 10; ++guard) {
            const QJsonObject answer = page(f.listPath, copy.cursor, 3, m_a);
            sizes << answer.value(QStringLiteral("data")).toArray().size();
            QVERIFY(answer.value(QStringLiteral("next")).isString());
            QVERIFY(answer.value(QStringLiteral("deleted")).isArray());
            copy.apply(answer);
            if (!answer.value(QStringLiteral("has_more")).toBool())
                break;
        }
        // Seven rows at three a page: two full pages and one with the remaining row, which must
        // also be the one that says there is no more.
        QCOMPARE(sizes, (QList<int>{3, 3, 1}));
        QCOMPARE(copy.rowsReceived, 7); // each once
        // Compares whole rows, not just ids, so a page must carry the same fields and values as
        // the full list.
        QCOMPARE(copy.rows, wholeList(f.listPath, m_a));

        // Nothing changed: the cursor answers an empty last page.
        const QJsonObject again = page(f.listPath, copy.cursor, 3, m_a);
        QCOMPARE(again.value(QStringLiteral("data")).toArray().size(), 0);
        QCOMPARE(again.value(QStringLiteral("deleted")).toArray().size(), 0);
        QCOMPARE(again.value(QStringLiteral("has_more")).toBool(), false);
    }

    void withoutParametersTheAnswerIsTheWholeList_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"games", "members", "tables", "expenses"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void withoutParametersTheAnswerIsTheWholeList()
    {
        QFETCH(QString, name);
        const Family f = family(name);
        const qint64 gone = create(f.createPath, f.body(1), m_a);
        create(f.createPath, f.body(2), m_a);
        QCOMPARE(m_svc->call("DELETE", f.deletePath.arg(gone), {}, m_a).status, 200);
        const ApiResult r = m_svc->call("GET", f.listPath, {}, m_a);
        QCOMPARE(r.status, 200);
        // QJsonObject returns its keys sorted, so the expected list is in alphabetical order. An
        // exact match shows that none of the paging keys, such as "next", "deleted" or "has_more",
        // reach a client that did not ask for pages.
        QCOMPARE(r.json.keys(), (QStringList{QStringLiteral("data"), QStringLiteral("status")}));
        // Two were created and one deleted: the removed record is simply absent here, not
        // reported.
        QCOMPARE(r.json.value(QStringLiteral("data")).toArray().size(), 1);
        // The full list still carries each member's ledger, unlike the pages.
        if (name == QLatin1String("members"))
            QVERIFY(
                r.json.value(QStringLiteral("data")).toArray().at(0).toObject().contains(QStringLiteral("history_log")));
    }

    void sinceAnswersOnlyWhatChanged()
    {
        QList<qint64> ids;
        for (int i = 0; i < 5; ++i)
            ids << create(QStringLiteral("/api/gameend/2"), gameBody(i), m_a);
        Copy copy;
        // Takes the cursor past the five creations, so that the next page can hold only what is
        // written from here on.
        pullAll(copy, QStringLiteral("/api/all"), 500, m_a);
        QCOMPARE(copy.rows.size(), 5);

        // Another counter settles one game, deletes another and adds a third.
        QCOMPARE(
            m_svc->call("POST", QStringLiteral("/api/gameend/2"), gameBody(1, ids.at(1), QStringLiteral("paid")), m_a2)
                .status,
            200);
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/delete/%1").arg(ids.at(3)), {}, m_a2).status, 200);
        const qint64 added = create(QStringLiteral("/api/gameend/2"), gameBody(40), m_a2);
        create(QStringLiteral("/api/gameend/2"), gameBody(41), m_b); // another club's write is not ours

        const QJsonObject answer = page(QStringLiteral("/api/all"), copy.cursor, 500, m_a);
        QSet<qint64> changed;
        for (const QJsonValue &v : answer.value(QStringLiteral("data")).toArray())
            changed.insert(v.toObject().value(QStringLiteral("id")).toInteger());
        // Compared as a set because the order of rows within a page is not what this test is
        // about. The deleted game must not be among them, nor the three untouched ones or the
        // other club's.
        QCOMPARE(changed, (QSet<qint64>{ids.at(1), added}));
        QCOMPARE(answer.value(QStringLiteral("deleted")).toArray(), QJsonArray{ids.at(3)});
        QCOMPARE(answer.value(QStringLiteral("has_more")).toBool(), false);
        copy.apply(answer);
        // Applying only the differences must lead to the same state as reading everything again.
        QCOMPARE(copy.rows, wholeList(QStringLiteral("/api/all"), m_a));
        QCOMPARE(copy.rows.value(ids.at(1)).value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
    }

    void aSettlementsGamesArePagedOnceEach()
    {
        QList<qint64> ids;
        for (int i = 0; i < 5; ++i)
            ids << create(QStringLiteral("/api/gameend/2"), gameBody(i), m_a);
        // Gives every game an end time through the update form of the same route, before the first
        // pull, so that these updates lie behind the cursor and do not count among the rows paged
        // later.
        for (const qint64 id : ids) {
            QJsonObject ended = gameBody(int(id), id);
            ended.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 10:00:00"));
            QCOMPARE(m_svc->call("POST", QStringLiteral("/api/gameend/2"), ended, m_a).status, 200);
        }
        Copy copy;
        pullAll(copy, QStringLiteral("/api/all"), 500, m_a);

        // Four of the five settled on one ticket by the other counter: one write, and pages of
        // one game each still bring every game once, whatever number they were given.
        const QJsonArray ticket{ids.at(0), ids.at(1), ids.at(3), ids.at(4)};
        // The ticket id is cast to qint64 because it does not fit in an int and QJsonValue has a
        // constructor for exactly that type.
        const QJsonObject settlement{{QStringLiteral("ticket_id"), qint64(1741338000000)},
                                     {QStringLiteral("payment_mode"), QStringLiteral("cash")},
                                     {QStringLiteral("game_ids"), ticket},
                                     {QStringLiteral("amount"), 1200}};
        // raw() takes the body as ready bytes together with extra headers; it is used here to send
        // the Idempotency-Key along with the settlement.
        const ApiResult settled = m_svc->raw("POST", QStringLiteral("/api/settle"),
                                             QJsonDocument(settlement).toJson(QJsonDocument::Compact),
                                             "application/json", m_a2, {{"Idempotency-Key", "counter-2:settlement:1"}});
        QCOMPARE(settled.status, 200);
        // The copy already counted five rows in the first pull, so only the difference tells how
        // many the settlement brought.
        const int before = copy.rowsReceived;
        QSet<qint64> seen;
        for (int guard = 0; guard < 10; ++guard) {
            // A limit of one forces the cursor to stop in the middle of a single write. A cursor
            // that knew only which write it had reached would either skip the rest of the games or
            // send the first again.
            const QJsonObject answer = page(QStringLiteral("/api/all"), copy.cursor, 1, m_a);
            for (const QJsonValue &v : answer.value(QStringLiteral("data")).toArray())
                seen.insert(v.toObject().value(QStringLiteral("id")).toInteger());
            copy.apply(answer);
            if (!answer.value(QStringLiteral("has_more")).toBool())
                break;
        }
        // Four rows received and four different ids seen: together they rule out both a missing
        // game and a repeated one.
        QCOMPARE(copy.rowsReceived - before, 4);
        QCOMPARE(seen, (QSet<qint64>{ids.at(0), ids.at(1), ids.at(3), ids.at(4)}));
        QCOMPARE(copy.rows, wholeList(QStringLiteral("/api/all"), m_a));
        // The game left off the ticket keeps its status, and the last one on it has changed.
        QCOMPARE(copy.rows.value(ids.at(2)).value(QStringLiteral("status")).toString(), QStringLiteral("unpaid"));
        QCOMPARE(copy.rows.value(ids.at(4)).value(QStringLiteral("status")).toString(), QStringLiteral("paid"));
    }

    void removalsBeforeAFullPullAreNotSent()
    {
        const qint64 gone = create(QStringLiteral("/api/tables"), family(QStringLiteral("tables")).body(1), m_a);
        create(QStringLiteral("/api/tables"), family(QStringLiteral("tables")).body(2), m_a);
        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/tables/%1").arg(gone), {}, m_a).status, 200);
        // A first pull learns nothing of a table it never had.
        const QJsonObject answer = page(QStringLiteral("/api/tables"), {}, 1, m_a);
        QCOMPARE(answer.value(QStringLiteral("data")).toArray().size(), 1);
        QCOMPARE(answer.value(QStringLiteral("deleted")).toArray().size(), 0);
    }

    // Two counters write while a third pulls page by page: whatever page each write
    // lands between, the copy ends equal to the service's list, and nothing is skipped.
    void writersDuringAPagedPullAreNotSkipped()
    {
        QList<qint64> ids;
        for (int i = 0; i < 12; ++i)
            ids << create(QStringLiteral("/api/gameend/2"), gameBody(i), m_a);
        Copy copy;
        int round = 0;
        for (int guard = 0; guard < 100; ++guard) {
            // The page and two writes go out together; the service takes them in any order.
            QList<QNetworkReply *> replies;
            // The page request must stay first in the list: its answer is picked out below with
            // first(), and the rest are treated as writes.
            replies << m_svc->send("GET", pagePath(QStringLiteral("/api/all"), copy.cursor, 3), {}, m_a);
            // Writes go out in rounds 0 to 3 only; after that the loop just pulls what is left.
            if (round < 4) {
                // Counter 1 settles a game still ahead of the pull and one behind it;
                // counter 2 adds a game and deletes one.
                replies << m_svc->send("POST", QStringLiteral("/api/gameend/2"),
                                       gameBody(round, ids.at(11 - round), QStringLiteral("paid")), m_a);
                replies << m_svc->send("POST", QStringLiteral("/api/gameend/2"),
                                       gameBody(round, ids.at(round), QStringLiteral("paid")), m_a);
                replies << m_svc->send("POST", QStringLiteral("/api/gameend/2"), gameBody(30 + round), m_a2);
                replies << m_svc->send("DELETE", QStringLiteral("/api/delete/%1").arg(ids.at(5 + round)), {}, m_a2);
            }
            for (QNetworkReply *reply : replies) {
                // A reply may have finished while the loop was waiting for an earlier one. Its
                // signal would then already be gone, and a new event loop would never be told to
                // quit.
                if (!reply->isFinished()) {
                    QEventLoop loop;
                    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
                    loop.exec();
                }
            }
            // The answers are read before the replies are deleted further down.
            const ApiResult pageResult = TestService::result(replies.first());
            for (QNetworkReply *reply : replies.mid(1))
                QVERIFY2(TestService::result(reply).status < 300, TestService::result(reply).body.constData());
            qDeleteAll(replies);
            QCOMPARE(pageResult.status, 200);
            copy.apply(pageResult.json);
            ++round;
            // The round was already counted up, so this needs four full rounds of writes. Without
            // the second condition an early last page could end the loop before all of them were
            // sent.
            if (!pageResult.json.value(QStringLiteral("has_more")).toBool() && round >= 4)
                break;
        }
        // A last ask after the writers stopped catches what they wrote after the final page.
        pullAll(copy, QStringLiteral("/api/all"), 3, m_a);
        QCOMPARE(copy.rows, wholeList(QStringLiteral("/api/all"), m_a));
        // Twelve at the start, one added in each of four rounds, and four different games deleted,
        // those at positions 5 to 8.
        QCOMPARE(copy.rows.size(), 12 + 4 - 4);
    }

    void membersComeWithoutTheirLedgerButChangeWithIt()
    {
        const qint64 id = create(QStringLiteral("/api/memcreate"), {{QStringLiteral("name"), QStringLiteral("Bilal")}},
                                 m_a);
        create(QStringLiteral("/api/memcreate"), {{QStringLiteral("name"), QStringLiteral("Asif")}}, m_a);
        Copy copy;
        pullAll(copy, QStringLiteral("/api/allmembers"), 500, m_a);
        QCOMPARE(copy.rows.size(), 2);
        QVERIFY(!copy.rows.first().contains(QStringLiteral("history_log")));

        // The payment comes from the other counter and changes no name, yet the member must count
        // as changed for the device that pulls.
        QCOMPARE(
            m_svc->call("POST", QStringLiteral("/api/paymentmem/%1").arg(id), {{QStringLiteral("amount"), 200}}, m_a2)
                .status,
            200);
        const QJsonObject answer = page(QStringLiteral("/api/allmembers"), copy.cursor, 500, m_a);
        const QJsonArray data = answer.value(QStringLiteral("data")).toArray();
        // Only the member who paid is sent again; the other one stays out of the page.
        QCOMPARE(data.size(), 1);
        QCOMPARE(data.at(0).toObject().value(QStringLiteral("id")).toInteger(), id);
        // A payment is taken off the balance: 200 paid by a member created with nothing but a name
        // leaves -200.
        QCOMPARE(data.at(0).toObject().value(QStringLiteral("current_balance")).toDouble(), -200.0);
        // The ledger itself is read with the member.
        const ApiResult one = m_svc->call("GET", QStringLiteral("/api/singlemember/%1").arg(id), {}, m_a);
        QCOMPARE(
            one.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("history_log")).toArray().size(), 1);
    }

    // Marks of removals are kept for the configured days, then pruned. A cursor from before
    // the pruned marks would miss those removals: it is answered 410, so the device pulls
    // the whole list. Cursors after them, other clubs and whole pulls go on as before.
    void prunedMarksRefuseOlderCursors()
    {
        // With the clock standing still, the age of a mark depends only on advanceClock() and not
        // on how long the test takes.
        m_svc->freezeClock();
        const Family f = family(QStringLiteral("tables"));
        const qint64 longGone = create(f.createPath, f.body(1), m_a);
        const qint64 recentlyGone = create(f.createPath, f.body(2), m_a);
        create(f.createPath, f.body(3), m_a);
        create(f.createPath, f.body(4), m_b);
        Copy old, clubB;
        // This cursor is taken before either removal and is left alone from here on; it plays the
        // device that stayed away too long.
        pullAll(old, f.listPath, 500, m_a);
        pullAll(clubB, f.listPath, 500, m_b);

        QCOMPARE(m_svc->call("DELETE", f.deletePath.arg(longGone), {}, m_a).status, 200);
        // Copies the rows and the cursor by value, so pulling further with this one does not move
        // the old cursor. It ends just after the first removal, the very mark that is pruned
        // later.
        Copy recent = old;
        pullAll(recent, f.listPath, 500, m_a);
        QVERIFY(!recent.rows.contains(longGone));

        // Two days and a minute, 172,860 seconds. The first removal is now past the period, while
        // the second, made after the jump, has no age at all.
        m_svc->advanceClock(qint64(m_svc->service().config().deletionMarkDays) * 24 * 3600 + 60);
        QCOMPARE(m_svc->call("DELETE", f.deletePath.arg(recentlyGone), {}, m_a).status, 200);
        QCOMPARE(m_svc->service().pruneDeletionMarks(), 1); // only the old one
        // A second pruning finds nothing, so the first one really took the mark away.
        QCOMPARE(m_svc->service().pruneDeletionMarks(), 0);

        const ApiResult tooOld = m_svc->call("GET", pagePath(f.listPath, old.cursor, 500), {}, m_a);
        QCOMPARE(tooOld.status, 410);
        QVERIFY(!tooOld.json.value(QStringLiteral("message")).toString().isEmpty());

        const QJsonObject after = page(f.listPath, recent.cursor, 500, m_a);
        // This device already knew of the pruned removal, so its cursor still works and brings
        // only the later one.
        QCOMPARE(after.value(QStringLiteral("deleted")).toArray(), QJsonArray{recentlyGone});

        Copy fresh;
        pullAll(fresh, f.listPath, 1, m_a);
        QCOMPARE(fresh.rows, wholeList(f.listPath, m_a));
        // Three tables were made and two deleted.
        QCOMPARE(fresh.rows.size(), 1);
        QCOMPARE(page(f.listPath, fresh.cursor, 500, m_a).value(QStringLiteral("has_more")).toBool(), false);

        // Club B's cursor is as old as the refused one, but none of its own marks were pruned, so
        // it is still accepted.
        QCOMPARE(m_svc->call("GET", pagePath(f.listPath, clubB.cursor, 500), {}, m_b).status, 200);
        QCOMPARE(m_svc->call("GET", f.listPath, {}, m_a).status, 200);
    }

    // The marks of a removal made before its time was kept count from the first pruning.
    void marksWithoutTimeAreKeptAWhile()
    {
        m_svc->freezeClock();
        const Family f = family(QStringLiteral("games"));
        const qint64 gone = create(f.createPath, f.body(1), m_a);
        Copy copy;
        pullAll(copy, f.listPath, 500, m_a);
        QCOMPARE(m_svc->call("DELETE", f.deletePath.arg(gone), {}, m_a).status, 200);
        // Writes straight to the table to set up marks whose time is unknown, a state that the
        // routes used here are not asked to produce.
        m_svc->service().database().exec(QStringLiteral("UPDATE deletion_marks SET marked_at = 0"));

        // This call has to come before the clock moves: nothing is removed yet, and the keeping
        // period starts to run from here.
        QCOMPARE(m_svc->service().pruneDeletionMarks(), 0);
        // One minute short of two days after that first pruning, so the mark must still be there
        // and still be sent to the device.
        m_svc->advanceClock(qint64(m_svc->service().config().deletionMarkDays) * 24 * 3600 - 60);
        QCOMPARE(m_svc->service().pruneDeletionMarks(), 0);
        QCOMPARE(page(f.listPath, copy.cursor, 500, m_a).value(QStringLiteral("deleted")).toArray(), QJsonArray{gone});
        // Two minutes more make it one minute past the period, and now the mark goes. The device's
        // cursor is from before the removal, so it is refused from then on.
        m_svc->advanceClock(120);
        QCOMPARE(m_svc->service().pruneDeletionMarks(), 1);
        QCOMPARE(m_svc->call("GET", pagePath(f.listPath, copy.cursor, 500), {}, m_a).status, 410);
    }

    // The database went back in time (restored from a backup: renew-epoch, or commits lost):
    // a cursor from before is refused with an "epoch" error rather than read on from, which
    // would skip the changes that take its numbers again. Ids go on well past the old ones.
    void aCursorOfAnotherStateOfTheRecordsIsRefused_data()
    {
        QTest::addColumn<bool>("renewed");
        QTest::newRow("epoch renewed") << true;
        QTest::newRow("cursor past the last change") << false;
    }
    void aCursorOfAnotherStateOfTheRecordsIsRefused()
    {
        QFETCH(bool, renewed);
        const Family f = family(QStringLiteral("expenses"));
        const qint64 first = create(f.createPath, f.body(1), m_a);
        Copy copy;
        pullAll(copy, f.listPath, 500, m_a);
        const QString epoch = page(f.listPath, {}, 500, m_a).value(QStringLiteral("epoch")).toString();
        QVERIFY(!epoch.isEmpty());
        // The cursor names the state of the database it was made in, which is what lets the
        // service recognise one from another state.
        QVERIFY(copy.cursor.contains(epoch));

        QString cursor = copy.cursor;
        if (renewed) {
            // The argument sets how far the ids jump ahead; the creation further down checks that
            // the next id lies beyond that distance.
            QVERIFY(m_svc->service().database().renewEpoch(10'000'000) != epoch);
        } else {
            // As a counter holds it when the database lost its last changes: past its head.
            QStringList parts = cursor.split(QLatin1Char('.'));
            // Moves the third part of the cursor three ahead, say from 4 to 7, and leaves the
            // epoch as it is. So this row is refused for its position alone, while the other is
            // refused for its epoch.
            parts[2] = QString::number(parts.at(2).toLongLong() + 3);
            cursor = parts.join(QLatin1Char('.'));
        }

        const ApiResult refused = m_svc->call("GET", pagePath(f.listPath, cursor, 500), {}, m_a);
        QCOMPARE(refused.status, 410);
        QVERIFY2(refused.json.value(QStringLiteral("errors")).toObject().contains(QStringLiteral("epoch")),
                 refused.body.constData());
        // The whole list is read as ever, under the identity the database has now.
        const QJsonObject whole = page(f.listPath, {}, 500, m_a);
        QCOMPARE(whole.value(QStringLiteral("data")).toArray().size(), 1);
        // The epoch must differ in the renewed case and stay the same in the other; a refusal by
        // itself does not change it.
        QCOMPARE(whole.value(QStringLiteral("epoch")).toString() != epoch, renewed);
        const qint64 next = create(f.createPath, f.body(2), m_a);
        // Without a renewal the ids simply go on by one.
        QVERIFY2(renewed ? next > first + 10'000'000 : next == first + 1, qPrintable(QString::number(next)));

        // A record it does not hold is answered with that identity too, so that a counter
        // can tell a record the database lost from one deleted at another counter.
        const ApiResult missing = m_svc->call("DELETE", f.deletePath.arg(first + 5'000'000), {}, m_a);
        QCOMPARE(missing.status, 404);
        QCOMPARE(missing.json.value(QStringLiteral("epoch")).toString(),
                 whole.value(QStringLiteral("epoch")).toString());
    }

    // The queries are added to the path as they stand, so any characters that need it are already
    // percent-encoded here.
    void badParametersAreRefused_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("limit zero") << "limit=0" << 422;
        QTest::newRow("limit text") << "limit=ten" << 422;
        QTest::newRow("limit negative") << "limit=-5" << 422;
        QTest::newRow("cursor made up") << "since=yesterday" << 422;
        QTest::newRow("cursor of another version") << "since=2.1.1.0" << 422;
        QTest::newRow("cursor with SQL") << "since=1.1.1.0%3B%20DROP%20TABLE%20games" << 422;
        QTest::newRow("cursor negative") << "since=1.-4.0.0" << 422;
        // With one game in the list this shows that a large limit is accepted, not where the cap
        // lies.
        QTest::newRow("limit above the cap is capped") << "limit=1000000" << 200;
        // A cursor without a limit is enough to ask for a page. This one starts before the first
        // change, so the game is in the answer.
        QTest::newRow("since alone") << "since=1.0.0.-1" << 200;
        QTest::newRow("epoch not hex") << "since=2.zz.0.0.-1" << 422;
    }
    void badParametersAreRefused()
    {
        QFETCH(QString, query);
        QFETCH(int, status);
        // Gives the accepted queries a row to return, and the refused ones something that must
        // still be there afterwards.
        create(QStringLiteral("/api/gameend/2"), gameBody(1), m_a);
        const ApiResult r = m_svc->call("GET", QStringLiteral("/api/all?") + query, {}, m_a);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.json.value(QStringLiteral("data")).toArray().size(), 1);
        // The games are all still there.
        QCOMPARE(wholeList(QStringLiteral("/api/all"), m_a).size(), 1);
    }
};

// Runs the tests with a QCoreApplication, which the network replies and the event loop need, and
// without a display. The moc file is included after it because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestServiceChanges)
#include "tst_service_changes.moc"
