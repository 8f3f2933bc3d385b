// The club's administration against the real club service: a price rule and a
// table added in their tabs and synchronised, then the club's name and logo
// changed in the settings tab, each seen on the service afterwards.
#include "core/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/network/HttpCall.h"
#include "core/session/SessionManager.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/Screenshot.h"
#include "providers/GameProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/SettingsProvider.h"
#include "providers/TableProvider.h"
#include "screens/dashboard/tabs/pricing/PricingFormDialog.h"
#include "screens/dashboard/tabs/pricing/PricingRulesTab.h"
#include "screens/dashboard/tabs/settings/ClubSettingsTab.h"
#include "screens/dashboard/tabs/settings/LogoUploadField.h"
#include "screens/dashboard/tabs/table_control/AddTableDialog.h"
#include "screens/dashboard/tabs/table_control/TableControlTab.h"
#include "services/PricelistService.h"
#include "services/TableService.h"
#include "widgets/AppDropdown.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/MonitoringTestBed.h"
#include "widgets/PrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/SyncButton.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Puts a tab into a bare window of fixed size and shows it. The window becomes the tab's parent
// and is owned by the caller's pointer, so the tab must not be deleted separately. A window
// already held by that pointer is destroyed first, together with its tab.
QWidget *host(std::unique_ptr<QWidget> &window, QWidget *tab)
{
    window = std::make_unique<QWidget>();
    window->resize(1440, 900);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    tab->setParent(window.get());
    layout->addWidget(tab);
    window->show();
    return window.get();
}

} // namespace

// Drives the real tabs with mouse and keys, then reads the result back from the service, so a
// change that reached just the local database would not pass.
class TestAdminE2e : public QObject
{
    Q_OBJECT
    LiveClub club;

private slots:
    void initTestCase() { prepareApplication(); }

    // The order matters: the sign-in needs both a running service and an open device. Unlike a
    // class-wide service, this one is started afresh for each test.
    void init()
    {
        QVERIFY2(club.startService(), qPrintable(club.error()));
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
    }

    // Background work of both repositories is waited for while device and service still exist;
    // closing them first would pull the database and connection away from a running task. The
    // picker is reset because it is static and would stay in force after the test.
    void cleanup()
    {
        LogoUploadField::setPickerForTesting({});
        Toast::dismiss();
        QCoro::waitFor(TableRepository::instance().waitForBackground());
        QCoro::waitFor(PricelistRepository::instance().waitForBackground());
        club.closeDevice();
        club.stopService();
    }

    void priceRuleTableAndClubProfile()
    {
        // The providers are declared before the windows. Locals are destroyed in reverse order, so
        // each tab goes before the provider it points to, also when a failed check leaves the
        // function early.
        TableProvider tables;
        PricelistProvider pricelists;
        GameProvider games;
        SettingsProvider settings;

        // A price rule in the pricing tab, then the sync button.
        std::unique_ptr<QWidget> pricingWindow;
        auto *pricing = new PricingRulesTab(&pricelists);
        host(pricingWindow, pricing);
        QVERIFY(QTest::qWaitForWindowExposed(pricingWindow.get()));
        // The tab loads its list asynchronously; the form is opened after that has settled, so a
        // late load cannot interfere with the new rule.
        QTRY_VERIFY_WITH_TIMEOUT(!pricelists.isLoading(), 10000);
        QTest::mouseClick(pricing->header()->addButton(), Qt::LeftButton);
        PricingFormDialog *form = nullptr;
        // The assignment sits inside the polled condition: it is repeated until a dialog is found,
        // and `form` then holds it.
        QTRY_VERIFY((form = shownDialog<PricingFormDialog>()));
        form->gameTypeField()->setValue(u"Century"_s);
        // Typed keys are inserted into what the field already holds, so any preset value has to go
        // first. The minutes field of the table form gets the same treatment.
        form->priceField()->lineEdit()->clear();
        QTest::keyClicks(form->priceField()->lineEdit(), u"450.50"_s);
        form->rateField()->setValue(u"Per Minute"_s);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // The dialog must be gone before the header beneath it is clicked.
        QTRY_VERIFY(!shownDialog<PricingFormDialog>());
        QTest::mouseClick(pricing->header()->syncButton(), Qt::LeftButton);
        // The caption comes from the button's look, which reads "SYNC (n)" while records wait and
        // "SYNCED" once none do, so it marks the end of the upload.
        QTRY_COMPARE_WITH_TIMEOUT(pricing->header()->syncButton()->look().caption, u"SYNCED"_s, 10000);

        // A table in the table control tab, then its sync button.
        std::unique_ptr<QWidget> tablesWindow;
        auto *control = new TableControlTab(&tables, &games);
        host(tablesWindow, control);
        QVERIFY(QTest::qWaitForWindowExposed(tablesWindow.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!tables.isLoading(), 10000);
        // The club may already have tables, so the check below compares with this count plus one
        // instead of a fixed number.
        const qsizetype before = tables.tables().size();
        QTest::mouseClick(control->header()->addButton(), Qt::LeftButton);
        AddTableDialog *addTable = nullptr;
        QTRY_VERIFY((addTable = shownDialog<AddTableDialog>()));
        QTest::keyClicks(addTable->nameField()->lineEdit(), u"VIP 1"_s);
        addTable->minutesField()->lineEdit()->clear();
        QTest::keyClicks(addTable->minutesField()->lineEdit(), u"40"_s);
        QTest::mouseClick(addTable->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!shownDialog<AddTableDialog>());
        QCOMPARE(tables.tables().size(), before + 1);
        QTest::mouseClick(control->header()->syncButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(control->header()->syncButton()->look().caption, u"SYNCED"_s, 10000);

        // Asks the service itself, not the provider, which would also list a rule that was never
        // sent.
        const QList<QVariantMap> rules = QCoro::waitFor(PricelistService::instance().fetchPricelists());
        bool ruleFound = false;
        // The three values must meet in one row. The service's form differs from the typed one:
        // "450.50" comes back as the number 450.5, and "Per Minute" as "per_minute". The exact
        // comparison works because 450.5 has an exact binary form.
        for (const QVariantMap &r : rules)
            ruleFound = ruleFound
                        || (r.value(u"game_type"_s).toString() == u"Century"_s && r.value(u"cost"_s).toDouble() == 450.5
                            && r.value(u"rate_type"_s).toString() == u"per_minute"_s);
        QVERIFY(ruleFound);
        const QList<QVariantMap> onService = QCoro::waitFor(TableService::instance().fetchTables());
        bool tableFound = false;
        // Again one row has to carry both values, so a "VIP 1" with other minutes does not count.
        for (const QVariantMap &t : onService)
            tableFound = tableFound
                         || (t.value(u"table_name"_s).toString() == u"VIP 1"_s
                             && t.value(u"default_minutes"_s).toInt() == 40);
        QVERIFY(tableFound);

        // The club's name and logo from the settings tab.
        QTemporaryDir dir;
        // The size is checked again at the end on the image the service returns, which ties that
        // answer to this file.
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(QColor(0x10B981));
        const QString logoPath = dir.filePath(u"club-logo.png"_s);
        QVERIFY(image.save(logoPath, "PNG"));
        // Stands in for the file chooser, which a test cannot operate, and answers with the saved
        // image's path. The path is captured by value, so the picker holds its own copy.
        LogoUploadField::setPickerForTesting(
            [logoPath](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return logoPath; });
        std::unique_ptr<QWidget> settingsWindow;
        auto *tab = new ClubSettingsTab(&settings);
        host(settingsWindow, tab);
        QVERIFY(QTest::qWaitForWindowExposed(settingsWindow.get()));
        // Waits for the profile as well as for the end of loading, since the checks below
        // dereference club().
        QTRY_VERIFY_WITH_TIMEOUT(settings.club().has_value() && !settings.isLoading(), 10000);
        // Selecting the old name makes the first typed key replace it; otherwise the new name
        // would be added to it.
        tab->clubNameField()->lineEdit()->selectAll();
        QTest::keyClicks(tab->clubNameField()->lineEdit(), u"Cue Masters"_s);
        QTest::mouseClick(tab->logoField()->chooseButton(), Qt::LeftButton);
        // The picker is a coroutine, so the chosen file may arrive after the click returns.
        // Updating before that would send the name without the logo.
        QTRY_VERIFY(tab->logoField()->pickedFile().has_value());
        QTest::mouseClick(tab->updateButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Toast::currentText(), u"Updated successfully"_s, 10000);
        QCOMPARE(settings.club()->clubName(), u"Cue Masters"_s);
        QVERIFY(settings.club()->logo().has_value());
        // The picture has a state of its own, which is polled because it can still be loading when
        // the toast appears. The screenshot is taken after it.
        QTRY_COMPARE_WITH_TIMEOUT(tab->currentLogoState(), u"loaded"_s, 10000);
        saveShot(settingsWindow.get(), u"settings/e2e_after_update_1440.png"_s);

        // The service serves the new logo under /storage.
        HttpCall call;
        call.verb = "GET";
        // The profile holds a path relative to the storage root: a logo value of "a.png" is
        // requested as the base address followed by "/storage/a.png".
        call.url = QUrl(AppConfig::current().serviceBaseUrl + u"/storage/"_s + *settings.club()->logo());
        const HttpAnswer answer = QCoro::waitFor(ApiClient::instance().exchange(std::move(call)));
        QVERIFY(answer.answered());
        QCOMPARE(answer.status, 200);
        QImage served;
        // Decoding the body shows that a picture was served; an error page sent with status 200
        // would fail here.
        QVERIFY(served.loadFromData(answer.body));
        QCOMPARE(served.size(), QSize(64, 64));
        // A fresh read of the profile agrees.
        SettingsProvider fresh;
        // A new provider starts without the values edited above, so what it reports has come from
        // the fetch.
        QCoro::waitFor(fresh.fetchUserData());
        QCOMPARE(fresh.club()->clubName(), u"Cue Masters"_s);
        QCOMPARE(fresh.club()->logo(), settings.club()->logo());
    }
};

// The widgets, simulated input and windows need a full QApplication, which this macro creates.
QTEST_MAIN(TestAdminE2e)
#include "tst_admin_e2e.moc"
