// Canteen items sold into a running game, against a running tavrel-service: the
// stock they take and the lines they add to the bill are one write, so neither a
// restart nor a pull that ends the game (stopped at another counter) loses them,
// and an item that cannot join a game is not taken out of stock.
#include "core/network/ConnectivityService.h"
#include "database/dao/GameDao.h"
#include "database/dao/ProductDao.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "fixtures/ShownDialog.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/TableProvider.h"
#include "widgets/MonitoringTestBed.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/TableCard.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The other counter: the service's HTTP API with a token of its own.
class OtherCounter
{
public:
    explicit OtherCounter(LiveService &service)
        : m_base(service.baseUrl())
    {
        m_token = call("POST", QStringLiteral("/api/login"),
                       {{QStringLiteral("email"), service.demoEmail()},
                        {QStringLiteral("password"), service.demoPassword()}})
                      .value(QStringLiteral("token"))
                      .toString()
                      .toLatin1();
    }

    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkRequest request{QUrl(m_base + path)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Accept", "application/json");
        if (!m_token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_token);
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? m_nam.get(request)
                            : m_nam.sendCustomRequest(request, method, QJsonDocument(body).toJson()));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QJsonObject gameWithId(qint64 serverId)
    {
        for (const QJsonValue &g : call("GET", QStringLiteral("/api/all")).value(QStringLiteral("data")).toArray())
            if (g.toObject().value(QStringLiteral("server_id")).toInteger() == serverId)
                return g.toObject();
        return {};
    }

    // Stops the game there with the bill it knows: the session's charge, no canteen.
    bool stopsGame(qint64 serverId, double total)
    {
        QJsonObject game = gameWithId(serverId);
        if (game.isEmpty())
            return false;
        game.insert(QStringLiteral("end_time"), QStringLiteral("2025-03-07 23:59:00"));
        game.insert(QStringLiteral("game_total"), total);
        call("POST", QStringLiteral("/api/gameend/%1").arg(game.value(QStringLiteral("table_id")).toInteger()), game);
        return m_status == 200;
    }

private:
    QString m_base;
    QByteArray m_token;
    QNetworkAccessManager m_nam;
    int m_status = 0;
};

void click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name + " is disabled"));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestCanteenLinesE2E : public QObject
{
    Q_OBJECT

    LiveClub club;
    std::unique_ptr<GameProvider> games;
    std::unique_ptr<TableProvider> tables;
    std::unique_ptr<PricelistProvider> pricelists;
    std::unique_ptr<MemberProvider> members;
    std::unique_ptr<ProductProvider> products;
    std::unique_ptr<QWidget> window;
    TableModel table;
    ProductModel cola;

    MonitoringProviders providers() const
    {
        return {games.get(), tables.get(), pricelists.get(), members.get(), products.get()};
    }
    void makeProviders()
    {
        games = std::make_unique<GameProvider>();
        tables = std::make_unique<TableProvider>();
        pricelists = std::make_unique<PricelistProvider>();
        members = std::make_unique<MemberProvider>();
        products = std::make_unique<ProductProvider>();
    }
    // The program ends (what it wrote stays in the database) and starts again.
    void restartProgram()
    {
        window.reset();
        games.reset();
        tables.reset();
        pricelists.reset();
        members.reset();
        products.reset();
        makeProviders();
        QCoro::waitFor(tables->loadTables());
        QCoro::waitFor(pricelists->loadPricelists());
        QCoro::waitFor(products->loadProducts());
        QCoro::waitFor(games->loadGames());
    }
    TableCard *makeCard()
    {
        window = std::make_unique<QWidget>();
        window->resize(600, 700);
        auto *card = new TableCard(table, providers(), nullptr, window.get());
        card->setGeometry(20, 20, 380, 528);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        QTest::qWait(0);
        QCoreApplication::processEvents();
        return card;
    }
    // Two colas chosen in the card's canteen picker and added to the bill.
    void addTwoColas(TableCard *card)
    {
        click(card, QStringLiteral("inventoryButton"));
        InventoryDialog *inventory = nullptr;
        QTRY_VERIFY((inventory = shownDialog<InventoryDialog>()));
        click(inventory, QStringLiteral("plus_%1").arg(*cola.id()));
        click(inventory, QStringLiteral("plus_%1").arg(*cola.id()));
        click(inventory, QStringLiteral("addToBillButton"));
        QTRY_VERIFY(!shownDialog<InventoryDialog>());
    }
    static GameModel stored(qint64 id) { return GameDao::instance().getById(id).value_or(GameModel()); }
    static int colaStock() { return ProductDao::instance().getById(1).value_or(ProductModel()).quantity(); }
    static void settle()
    {
        QCoro::waitFor(TableRepository::instance().waitForBackground());
        QCoro::waitFor(PricelistRepository::instance().waitForBackground());
        QCoro::waitFor(ProductRepository::instance().waitForBackground());
    }

private slots:
    void initTestCase()
    {
        prepareApplication();
        QVERIFY2(club.startService(), qPrintable(club.error()));
    }
    void cleanupTestCase() { club.stopService(); }

    void init()
    {
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
        makeProviders();
        table = *tables->addTable(QStringLiteral("Table 1"), 0);
        pricelists->addPricelist(QStringLiteral("Century"), QStringLiteral("fixed"), 300);
        cola = *products->addProduct(QStringLiteral("Drinks & Beverages"), QStringLiteral("Cola"), 24, 120);
        QCOMPARE(*cola.id(), 1);
        settle();
    }
    void cleanup()
    {
        settle();
        // A pull a stop started without waiting ends before its provider goes.
        ConnectivityService::instance().setOverrideForTesting(false);
        QTest::qWait(300);
        window.reset();
        games.reset();
        tables.reset();
        pricelists.reset();
        members.reset();
        products.reset();
        club.closeDevice();
    }

    // The game is stopped at another counter, which knows nothing of the colas sold
    // here; the pull ends it here too, and the colas still join its bill, here and on
    // the service.
    void linesSurviveAPullThatEndsTheGame()
    {
        TableCard *card = makeCard();
        QVERIFY(card);
        card->startGame();
        QVERIFY(card->isRunning());
        const qint64 gameId = *card->currentGameId();
        addTwoColas(card);
        QTRY_COMPARE(card->canteenItems().size(), 1);
        QCOMPARE(colaStock(), 22);

        QVERIFY(!runTask(games->syncPending()).threw);
        const auto serverId = stored(gameId).serverId();
        QVERIFY(serverId);
        OtherCounter other(club.service());
        QVERIFY(other.stopsGame(*serverId, 300));

        QCoro::waitFor(games->loadGames());
        QTRY_VERIFY(!card->isRunning());
        const GameModel ended = stored(gameId);
        QVERIFY(ended.endTime());
        QCOMPARE(ended.totalPrice(), std::optional<double>(540)); // 300 + 2 × 120
        QCOMPARE(ended.productsList().size(), 1);
        QCOMPARE(ended.productsList().first().name(), QStringLiteral("Cola"));
        QCOMPARE(ended.productsList().first().quantity(), 2);

        // The whole bill goes to the service with the game.
        QVERIFY(!runTask(games->syncPending()).threw);
        const QJsonObject there = other.gameWithId(*serverId);
        QCOMPARE(there.value(QStringLiteral("total_price")).toDouble(), 540.0);
        QCOMPARE(there.value(QStringLiteral("products")).toArray().size(), 1);
        QCOMPARE(colaStock(), 22);
    }

    // What was sold into the running game is in the database with its stock: after the
    // program ends and starts again, the card bills it at the stop.
    void linesSurviveARestart()
    {
        TableCard *card = makeCard();
        card->startGame();
        const qint64 gameId = *card->currentGameId();
        addTwoColas(card);
        QTRY_COMPARE(card->canteenItems().size(), 1);

        restartProgram();
        card = makeCard();
        QTRY_VERIFY(card->isRunning());
        QCOMPARE(card->currentGameId(), std::optional<qint64>(gameId));
        QCOMPARE(card->canteenItems().size(), 1);
        QCOMPARE(card->canteenItems().first().quantity, 2);
        ConnectivityService::instance().setOverrideForTesting(false); // the stop's pull stays here
        card->stopGame();
        QCOMPARE(stored(gameId).totalPrice(), std::optional<double>(540));
        QCOMPARE(stored(gameId).productsList().size(), 1);
        QCOMPARE(stored(gameId).productsList().first().quantity(), 2);
        QCOMPARE(colaStock(), 22);
    }

    // The picker is open when the game ends elsewhere: "Add to Bill" then takes nothing
    // out of stock, since nothing can be billed.
    void itemsForAGameThatEndedMeanwhileAreNotTaken()
    {
        TableCard *card = makeCard();
        card->startGame();
        const qint64 gameId = *card->currentGameId();
        QVERIFY(!runTask(games->syncPending()).threw);
        const auto serverId = stored(gameId).serverId();
        QVERIFY(serverId);

        click(card, QStringLiteral("inventoryButton"));
        InventoryDialog *inventory = nullptr;
        QTRY_VERIFY((inventory = shownDialog<InventoryDialog>()));
        click(inventory, QStringLiteral("plus_%1").arg(*cola.id()));
        click(inventory, QStringLiteral("plus_%1").arg(*cola.id()));

        OtherCounter other(club.service());
        QVERIFY(other.stopsGame(*serverId, 300));
        QCoro::waitFor(games->loadGames());
        QTRY_VERIFY(!card->isRunning());

        click(inventory, QStringLiteral("addToBillButton"));
        QTRY_VERIFY(!shownDialog<InventoryDialog>());
        QTest::qWait(50);
        settle();
        QCOMPARE(colaStock(), 24);
        QCOMPARE(stored(gameId).totalPrice(), std::optional<double>(300));
    }
};

QTEST_MAIN(TestCanteenLinesE2E)
#include "tst_canteen_lines_e2e.moc"
