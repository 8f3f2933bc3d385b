/*
 * Works a drop-down field as a user would, by clicking the field and the rows of its popup, and
 * checks its text, its marks and its signal. Each test builds its own Fixture, a window with one
 * field and three items, so no state passes between tests except the application's theme. The
 * popup exists while the list is open, and rows() looks its buttons up anew at each call. The
 * field reports a choice through changed() and leaves its value alone, so the tests watch the
 * signal with a spy.
 */
#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "widgets/AppDropdown.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

class TestAppDropdown : public QObject
{
    Q_OBJECT

    struct Fixture
    {
        QWidget window;
        // Made without a parent; adding it to the window's layout makes it a child of the window,
        // which then deletes it.
        AppDropdown *dropdown = new AppDropdown;
        Fixture()
        {
            window.resize(480, 420);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(24, 24, 24, 24);
            layout->addWidget(dropdown);
            layout->addStretch(1);
            dropdown->setHint(QStringLiteral("Select game type"));
            dropdown->setItems({QStringLiteral("Snooker"), QStringLiteral("Pool"), QStringLiteral("Carom")});
            window.show();
        }
        // Empty while the list is closed, as there is no popup then. The tests rely on the rows
        // coming in item order: at(1) is Pool and at(2) is Carom. Don't keep the pointers once the
        // list has closed; ask again after opening it.
        QList<QAbstractButton *> rows() const
        {
            QWidget *list = dropdown->listPopup();
            return list ? list->findChildren<QAbstractButton *>(QStringLiteral("dropdownItem"))
                        : QList<QAbstractButton *>();
        }
    };

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    void clickOpensSecondClickCloses()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // No value has been set yet, so the hint stands in for it.
        QCOMPARE(f.dropdown->displayText(), QStringLiteral("Select game type"));
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        QVERIFY(f.dropdown->isOpen());
        QTRY_VERIFY(f.dropdown->listPopup()->isVisible());
        QCOMPARE(f.rows().size(), 3);
        // Exactly as wide as the field, just below it.
        const QWidget *frame = f.dropdown->listPopup()->findChild<QWidget *>(QStringLiteral("dropdownFrame"));
        QCOMPARE(frame->width(), f.dropdown->width());
        // The list starts 4 px under the field: for a field 48 px high, its top is 52 px below the
        // field's top. Both points are mapped to the screen because the two widgets have different
        // parents to measure from.
        QCOMPARE(frame->mapToGlobal(QPoint(0, 0)).y(),
                 f.dropdown->mapToGlobal(QPoint(0, f.dropdown->height() + 4)).y());
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        QVERIFY(!f.dropdown->isOpen());
        // Closing drops the popup and does not merely hide it, so listPopup() is null again.
        QVERIFY(!f.dropdown->listPopup());
    }

    void choosingEmitsButLeavesTheValueToTheCaller()
    {
        Fixture f;
        f.dropdown->setValue(QStringLiteral("Snooker"));
        QSignalSpy changed(f.dropdown, &AppDropdown::changed);
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        QTest::mouseClick(f.rows().at(1), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("Pool"));
        QVERIFY(!f.dropdown->isOpen());
        // Pool was announced, yet the value is still Snooker: the caller has to call setValue() to
        // take the choice over, and is free to refuse it by doing nothing.
        QCOMPARE(f.dropdown->value().toString(), QStringLiteral("Snooker"));
    }

    void valueOutsideTheItemsIsShownAndNothingMarked()
    {
        Fixture f;
        f.dropdown->setValue(QStringLiteral("Nine Ball"));
        QCOMPARE(f.dropdown->displayText(), QStringLiteral("Nine Ball"));
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        for (QAbstractButton *row : f.rows())
            QVERIFY2(!row->property("selectedItem").toBool(), qPrintable(row->text()));

        // The list has to be closed first, as a click on an open field closes it and there would
        // be no rows to read.
        f.dropdown->hideList();
        f.dropdown->setValue(QStringLiteral("Pool"));
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        // This half also gives the loop above its weight: a property that does not exist reads as
        // false, so finding nothing marked proves little until one row is seen to be marked.
        QList<bool> marked;
        for (QAbstractButton *row : f.rows())
            marked << row->property("selectedItem").toBool();
        QCOMPARE(marked, (QList<bool>{false, true, false}));
    }

    void disabledItemsStayVisibleAndDoNothing()
    {
        Fixture f;
        // Items are disabled by their value and not by their position.
        f.dropdown->setDisabledItems({QStringLiteral("Pool")});
        QSignalSpy changed(f.dropdown, &AppDropdown::changed);
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        QTRY_VERIFY(f.dropdown->listPopup()->isVisible());
        QCOMPARE(f.rows().size(), 3);
        QAbstractButton *pool = f.rows().at(1);
        QVERIFY(pool->isVisible());
        QCOMPARE(pool->text(), QStringLiteral("Pool"));
        QVERIFY(pool->property("disabledItem").toBool());
        QTest::mouseClick(pool, Qt::LeftButton);
        // The click is swallowed whole: no signal, and the list stays open so the user can pick
        // another row.
        QCOMPARE(changed.count(), 0);
        QVERIFY(f.dropdown->isOpen());
        QTest::mouseClick(f.rows().at(2), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("Carom"));
    }

    void valuesOfAnyKindShownByTheirText()
    {
        Fixture f;
        // The items are plain numbers, and this function makes the text for both the field and the
        // rows: 25 is shown as "25 mins".
        f.dropdown->setTextOf([](const QVariant &v) { return QStringLiteral("%1 mins").arg(v.toInt()); });
        f.dropdown->setItems({15, 25, 45});
        f.dropdown->setValue(25);
        QCOMPARE(f.dropdown->displayText(), QStringLiteral("25 mins"));
        QSignalSpy changed(f.dropdown, &AppDropdown::changed);
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        QCOMPARE(f.rows().at(2)->text(), QStringLiteral("45 mins"));
        QTest::mouseClick(f.rows().at(2), Qt::LeftButton);
        // The signal carries the item itself, the number 45, not the text on its row.
        QCOMPARE(changed.first().first().toInt(), 45);
    }

    void longListScrollsWithinItsHeight()
    {
        Fixture f;
        QVariantList many;
        for (int i = 1; i <= 30; ++i)
            many << QStringLiteral("Table %1").arg(i);
        f.dropdown->setItems(many);
        QTest::mouseClick(f.dropdown, Qt::LeftButton);
        const QWidget *frame = f.dropdown->listPopup()->findChild<QWidget *>(QStringLiteral("dropdownFrame"));
        // The frame stops growing at 260 px. All 30 rows are still built, so the rest is reached
        // by scrolling and not left out.
        QTRY_COMPARE(frame->height(), 260);
        QCOMPARE(f.rows().size(), 30);
    }

    void destroyedWhileOpen()
    {
        // Held by pointer so that the test can destroy the window halfway, with the list still
        // open.
        auto f = std::make_unique<Fixture>();
        QTest::mouseClick(f->dropdown, Qt::LeftButton);
        QTRY_VERIFY(f->dropdown->listPopup()->isVisible());
        QPointer<QWidget> list = f->dropdown->listPopup();
        f.reset();
        // The QPointer turns null when its widget is deleted, so this shows that the popup went
        // with the field and was not left on screen without an owner.
        QVERIFY(!list);
    }

    void screenshots()
    {
        for (const bool dark : {false, true}) {
            // Set before the Fixture is built, so each scheme gets widgets made under it.
            AppTheme::apply(*qApp, dark);
            Fixture f;
            f.window.setAutoFillBackground(true);
            f.dropdown->setLeadingIcon(AppIcons::Name::Person);
            f.dropdown->setValue(QStringLiteral("Pool"));
            f.dropdown->setDisabledItems({QStringLiteral("Carom")});
            // A second field that is not clicked, showing the closed look with its hint.
            auto *closed = new AppDropdown;
            closed->setHint(QStringLiteral("Select game type"));
            f.window.layout()->addWidget(closed);
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            QTest::mouseClick(f.dropdown, Qt::LeftButton);
            QTest::qWait(250); // arrow turn and fade
            QVERIFY(saveShot(
                &f.window,
                QStringLiteral("theme/dropdown-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        // The theme outlives the Fixture, and the loop ended on dark.
        AppTheme::apply(*qApp, false);
    }
};

// Supplies main() and the QApplication that the widgets and qApp need.
QTEST_MAIN(TestAppDropdown)
#include "tst_app_dropdown.moc"
