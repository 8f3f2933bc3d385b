#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/TabHost.h"
#include "widgets/records/EmptyState.h"
#include "widgets/records/PaintedRowDelegate.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordListModel.h"
#include "widgets/records/RecordTab.h"
#include "widgets/records/RecordTable.h"

#include <QCoroTimer>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

const QString kOpen = u"open"_s;

RecordRowDelegate *plainDelegate(RecordRowDelegate::Style style)
{
    auto *delegate = new PaintedRowDelegate(
        style, [](const PaintedRowDelegate &, QPainter &, const QModelIndex &, const QRect &, const QList<QRect> &) {});
    delegate->setActions({{kOpen, [](const QColor &, qreal) { return QPixmap(); }, Qt::black, u"Open"_s}});
    return delegate;
}

// The smallest record tab: a list of names, one button a row that records
// which name it was pressed on.
class NamesTab : public RecordTab
{
public:
    explicit NamesTab(QWidget *parent)
        : RecordTab(new RecordHeader({.title = u"Names"_s, .searchHint = u"Search"_s}), parent)
        , model(new RecordListModel<QString>([](const QString &name) { return name; }, this))
    {
        setBody(makeLists({.heading = u"All Names"_s,
                           .noun = u"names"_s,
                           .emptyText = u"No names"_s,
                           .emptyStateName = u"namesEmpty"_s,
                           .tableName = u"namesTable"_s,
                           .cardsName = u"namesCards"_s},
                          model, plainDelegate(RecordRowDelegate::Style::TableRow),
                          plainDelegate(RecordRowDelegate::Style::Card)));
        onRowAction(model, &RecordListModel<QString>::record, {{kOpen, [this](QString name) {
                                                                    // The handler may change the list it came from.
                                                                    model->setRecords({});
                                                                    opened << name;
                                                                }}});
    }

    template <typename Open>
    auto ask(Open open)
    {
        return askAfterSearch(open);
    }
    void emptyText(bool anyRecords, const QString &search)
    {
        setListsEmptyText(anyRecords, search, u"No names match \"%1\""_s, u"No names"_s);
    }

    RecordListModel<QString> *model;
    QStringList opened;
};

QCoro::Task<std::optional<int>> answerLater()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    co_return 7;
}

} // namespace

// The record-tab kit: both lists over one model, the row buttons, the empty
// text, and a dialog that answers after its tab is gone.
class TestRecordTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    NamesTab *tab = nullptr;

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        qApp->setQuitOnLastWindowClosed(false);
    }
    void init()
    {
        tab = placeInWindow<NamesTab>(window, {1440, 900});
        tab->model->setRecords({u"Ali"_s, u"Sara"_s});
        QVERIFY(showWindow(window.get()));
    }
    void cleanup() { closeTab(window, tab); }

    // One model behind both lists; the one shown follows the window across the breakpoint.
    void listsFollowTheLayout()
    {
        QCOMPARE(tab->desktopTable()->objectName(), u"namesTable"_s);
        QCOMPARE(tab->mobileList()->objectName(), u"namesCards"_s);
        QCOMPARE(tab->mobileList()->view()->model(), tab->desktopTable()->view()->model());
        QCOMPARE(tab->mobileList()->emptyState()->objectName(), u"namesEmpty"_s);
        auto *stack = qobject_cast<QStackedWidget *>(tab->desktopTable()->parentWidget());
        QVERIFY(stack);
        QCOMPARE(tab->currentList(), tab->desktopTable());
        QCOMPARE(stack->currentWidget(), tab->desktopTable());
        window->resize(800, 900);
        QTRY_COMPARE(tab->currentList(), tab->mobileList());
        QCOMPARE(stack->currentWidget(), tab->mobileList());
        window->resize(1440, 900);
        QTRY_COMPARE(stack->currentWidget(), tab->desktopTable());
    }

    // A press reaches the handler with its row's record, from either list; a
    // row that is gone or another button does nothing.
    void rowActions_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("table, first row") << false << 0 << kOpen << QStringList{u"Ali"_s};
        QTest::newRow("cards, second row") << true << 1 << kOpen << QStringList{u"Sara"_s};
        QTest::newRow("row past the end") << false << 2 << kOpen << QStringList{};
        QTest::newRow("negative row") << true << -1 << kOpen << QStringList{};
        QTest::newRow("unknown button") << false << 0 << u"other"_s << QStringList{};
    }
    void rowActions()
    {
        QFETCH(bool, cards);
        QFETCH(int, row);
        QFETCH(QString, action);
        QFETCH(QStringList, opened);
        RecordTable *list = cards ? tab->mobileList() : tab->desktopTable();
        emit list->delegate()->actionPressed(row, action);
        QTRY_COMPARE(tab->opened, opened);
        QTest::qWait(10);
        QCOMPARE(tab->opened, opened);
    }

    // The list is reloaded between the press and its handling (the periodic
    // reload, a sync): the action still goes to the record that was pressed.
    void aReloadAfterThePressKeepsItsRecord()
    {
        emit tab->desktopTable()->delegate()->actionPressed(0, kOpen);
        QStringList names;
        for (int row = tab->model->rowCount() - 1; row >= 0; --row)
            names << tab->model->record(row);
        tab->model->setRecords(names); // the same rows, the other way round
        QTRY_COMPARE(tab->opened, QStringList{u"Ali"_s});
    }

    void emptyText_data()
    {
        QTest::addColumn<bool>("anyRecords");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("text");
        QTest::newRow("search hides all") << true << u"  zz "_s << u"No names match \"zz\""_s;
        QTest::newRow("blank search") << true << u"   "_s << u"No names"_s;
        QTest::newRow("nothing to hide") << false << u"zz"_s << u"No names"_s;
    }
    void emptyText()
    {
        QFETCH(bool, anyRecords);
        QFETCH(QString, search);
        QFETCH(QString, text);
        tab->model->setRecords({});
        tab->emptyText(anyRecords, search);
        for (RecordTable *list : {tab->desktopTable(), tab->mobileList()}) {
            QVERIFY(list->isShowingEmptyState());
            QCOMPARE(list->emptyState()->text(), text);
        }
    }

    // The search field lets go of the focus before a dialog opens; the answer
    // reaches the tab only while it exists.
    void askAfterSearch()
    {
        QLineEdit *search = tab->header()->searchField();
        window->activateWindow();
        search->setFocus();
        QTRY_VERIFY(search->hasFocus());
        QCOMPARE(QCoro::waitFor(tab->ask([] { return answerLater(); })), std::optional<int>(7));
        QVERIFY(!search->hasFocus());

        QCoro::Task<std::optional<int>> asking = tab->ask([] { return answerLater(); });
        closeTab(window, tab);
        QCOMPARE(QCoro::waitFor(std::move(asking)), std::optional<int>());
    }
};

QTEST_MAIN(TestRecordTab)
#include "tst_record_tab.moc"
