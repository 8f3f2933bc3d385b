/*
 * Exercises the club settings tab against a fake service: it types and clicks in the widgets, then
 * checks the requests that went out, the messages shown and what was kept locally. init()
 * registers default answers for the profile, the logo and the update, and a test replaces one by
 * registering the same method and path again before the action that needs it. openTab() returns
 * once the profile has loaded, so fields can be read directly after it. Some rules are also
 * checked without the tab: the refill of inputs, the logo file and the PIN. The printer tests use
 * a local TCP listener and files in a temporary directory.
 */
#include "widgets/MonitoringTestBed.h"

#include "core/AppConfig.h"
#include "core/session/Preferences.h"
#include "fixtures/PrinterListener.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TabHost.h"
#include "providers/SettingsProvider.h"
#include "screens/dashboard/tabs/settings/ClubSettingsTab.h"
#include "screens/dashboard/tabs/settings/LogoUploadField.h"
#include "screens/dashboard/tabs/settings/ReceiptPrinterSection.h"
#include "screens/dashboard/tabs/settings/SecurityDialogs.h"
#include "screens/dashboard/tabs/settings/SettingsRules.h"
#include "screens/dashboard/tabs/settings/SignedInCountersDialog.h"
#include "screens/dashboard/tabs/settings/ToggleSwitch.h"
#include "providers/ReceiptPrinterProvider.h"
#include "services/printing/PrinterSettings.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/PasswordField.h"
#include "widgets/PrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/records/AppFormField.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds the answer to a profile request. The address is fixed, a null logo means the club has
// none, and the "pin" key is left out entirely when no PIN is passed, which is how an account
// without one looks.
QJsonObject userData(const QString &clubName, const QString &phone, const QString &email, const QJsonValue &logo,
                     const QJsonValue &pin = QJsonValue())
{
    QJsonObject data{{"username", "owner"},
                     {"phone", phone},
                     {"email", email},
                     {"snooker_club", QJsonObject{{"name", clubName}, {"address", "12 Mall Road"}, {"logo", logo}}}};
    if (!pin.isNull())
        data.insert("pin", pin);
    return {{"status", true}, {"data", data}};
}

// Encodes a plain one-colour picture in memory, used both as a served logo and as file content.
// Where Qt has no writer for the format the result is empty, so ask for support first, as the WebP
// row does.
QByteArray imageBytes(const char *format, QSize size = {40, 40})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x10B981));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Waits for the alert to appear. When none comes the result is an empty string, so the caller's
// comparison fails with a readable difference.
QString alertTitle()
{
    auto *alert = waitForDialog<ConfirmDialog>();
    return alert ? alert->findChild<QLabel *>(u"confirmTitle"_s)->text() : QString();
}

// Presses the accept button. On a plain alert that just closes it, but on a question it means yes,
// and signedInCounters() uses it for that.
void closeAlert()
{
    if (auto *alert = shownDialog<ConfirmDialog>())
        click(alert->findChild<QAbstractButton *>(u"confirmAccept"_s));
    QTRY_VERIFY(!shownDialog<ConfirmDialog>());
}

} // namespace

// Each test gets its own bed, providers and temporary directory; the picker, the toast and the app
// configuration are shared by the whole process and have to be put back.
class TestClubSettingsTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<ReceiptPrinterProvider> printing;
    std::unique_ptr<QWidget> window;
    // Holds the logos, device files and other files of one test; the directory and its content go
    // when it is reset.
    std::unique_ptr<QTemporaryDir> files;
    // Not owned here: it lives in the window and is set to null once that is reset.
    ClubSettingsTab *tab = nullptr;

    // Register changed answers before calling this when they concern the first load, as
    // brokenLogo() and switchFollowsServicePin() do. It waits for the profile and for the end of
    // loading, so the inputs are filled when it returns.
    void openTab(QSize size = {1440, 900})
    {
        tab = placeInWindow<ClubSettingsTab>(window, size, settings.get(), printing.get());
        QVERIFY(showWindow(window.get()));
        QTRY_VERIFY(settings->club().has_value());
        QTRY_VERIFY(!settings->isLoading());
    }

    // Writes the bytes into the test's directory and returns the full path. The file is closed
    // when the function ends, so the content is on disk before a caller reads it; a name used
    // twice is overwritten.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = files->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // Gives the recorded requests for exactly this path, in the order they were recorded, so index
    // 1 is the second one sent. The method is not compared; a test that cares checks it itself.
    QList<FakeRequest> requestsTo(const QByteArray &path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &r : bed->fake->requests())
            if (r.path == path)
                found.append(r);
        return found;
    }

    // Returns the body of the first form part with this name. A missing part and an empty one both
    // give an empty result, so use hasPart() to check that a field was left out.
    static QByteArray part(const FakeRequest &request, const QByteArray &name)
    {
        for (const FakeFormPart &p : request.formParts())
            if (p.name == name)
                return p.body;
        return {};
    }
    static bool hasPart(const FakeRequest &request, const QByteArray &name)
    {
        for (const FakeFormPart &p : request.formParts())
            if (p.name == name)
                return true;
        return false;
    }

private slots:
    void initTestCase() { prepareApplication(); }
    // Runs before each test. These are the answers of a normal account: a logo, no PIN and an
    // update that succeeds.
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        settings = std::make_unique<SettingsProvider>();
        files = std::make_unique<QTemporaryDir>();
        printing = std::make_unique<ReceiptPrinterProvider>();
        bed->fake->on("GET", "/api/user-data",
                      FakeResponse::json(
                          200, userData(u"Green Baize"_s, u"03001234567"_s, u"owner@club.pk"_s, u"logos/club.png"_s)));
        // The profile names the logo "logos/club.png" and the tab asks for it under "/storage/",
        // so both texts must change together.
        FakeResponse logo = FakeResponse::raw(200, imageBytes("PNG"), "image/png");
        bed->fake->on("GET", "/storage/logos/club.png", logo);
        bed->fake->on("POST", "/api/update-club",
                      FakeResponse::json(200, {{"status", true}, {"message", "Club updated"}}));
    }
    void cleanup()
    {
        // A test may end with a dialog still open, as mobileLayout() does, or stop halfway on a
        // failed check. Closing what is visible keeps it from being found by the next test's
        // waitForDialog().
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                d->reject();
        // The picker is static, so one set by a test would answer in the next; an empty function
        // removes it.
        LogoUploadField::setPickerForTesting({});
        Toast::dismiss();
        // The tab was built with a plain pointer to the settings, so the window has to go before
        // they do.
        window.reset();
        tab = nullptr;
        settings.reset();
        files.reset();
        bed.reset();
    }

    // The refill rule on its own: untouched inputs follow the new profile, the
    // ones the owner changed keep their text.
    void refillRule()
    {
        // The texts go in and come out in a fixed order: club name, username, phone, e-mail,
        // address. On the first call they are all empty and untouched, so each takes the profile's
        // value.
        ProfileRefill refill;
        const ClubSettingsModel first(
            {.clubName = u"A"_s, .username = u"u"_s, .phone = u"1"_s, .email = u"e@x.pk"_s, .address = u"addr"_s});
        QStringList texts = refill.refill(first, {QString(), QString(), QString(), QString(), QString()});
        QCOMPARE(texts, (QStringList{u"A"_s, u"u"_s, u"1"_s, u"e@x.pk"_s, u"addr"_s}));
        texts[0] = u"Typed"_s; // the owner changes the name
        const ClubSettingsModel second(
            {.clubName = u"B"_s, .username = u"v"_s, .phone = u"2"_s, .email = u"e@x.pk"_s, .address = u"addr 2"_s});
        // "Typed" differs from the "A" that was filled in, so it stays and "B" is ignored. The "u"
        // and "1" are still as filled and become "v" and "2".
        texts = refill.refill(second, texts);
        QCOMPARE(texts, (QStringList{u"Typed"_s, u"v"_s, u"2"_s, u"e@x.pk"_s, u"addr 2"_s}));
        // Still the owner's on the next profile too.
        texts = refill.refill(first, texts);
        QCOMPARE(texts[0], u"Typed"_s);
        // The "v" was filled in and not edited, so it follows the profile back to "u"; keeping one
        // text must not freeze the others.
        QCOMPARE(texts[1], u"u"_s);
        // Once sent, the owner's text counts as filled: the answer may replace it.
        refill.markSent(texts);
        // The answer's name differs from the text sent, so the check below can tell a replaced
        // text from one that was kept.
        const ClubSettingsModel saved({.clubName = u"Typed Club"_s,
                                       .username = u"u"_s,
                                       .phone = u"1"_s,
                                       .email = u"e@x.pk"_s,
                                       .address = u"addr"_s});
        texts = refill.refill(saved, texts);
        QCOMPARE(texts[0], u"Typed Club"_s);
    }

    // In the tab: a profile that arrives while the owner types (a sync started
    // elsewhere) leaves the typed field alone and refills the others.
    void refillInTheTab()
    {
        openTab();
        QCOMPARE(tab->clubNameField()->text(), u"Green Baize"_s);
        QCOMPARE(tab->phoneField()->text(), u"03001234567"_s);
        QCOMPARE(tab->addressField()->toPlainText(), u"12 Mall Road"_s);
        // The logo comes with a request of its own, so it may still be on its way when the profile
        // is there.
        QTRY_COMPARE(tab->currentLogoState(), u"loaded"_s);
        // Selecting everything first makes the typed keys replace the old name instead of adding
        // to it.
        tab->clubNameField()->lineEdit()->selectAll();
        QTest::keyClicks(tab->clubNameField()->lineEdit(), u"Blue Cue"_s);
        // The new profile changes the name, the phone and the logo at once: one was edited by the
        // owner, the other two were not.
        bed->fake->on("GET", "/api/user-data",
                      FakeResponse::json(
                          200, userData(u"Renamed Elsewhere"_s, u"03110000000"_s, u"owner@club.pk"_s, QJsonValue())));
        // Fetches through the provider, not through the tab, as a sync from elsewhere would.
        // waitFor() keeps the event loop running until the fetch is done.
        QCoro::waitFor(settings->fetchUserData());
        QTRY_COMPARE(tab->phoneField()->text(), u"03110000000"_s);
        QCOMPARE(tab->clubNameField()->text(), u"Blue Cue"_s);
        // A profile without a logo gives "none", which is a different state from "broken", where a
        // logo is named but cannot be had.
        QCOMPARE(tab->currentLogoState(), u"none"_s);
    }

    // "UPDATE SETTINGS" sends the five texts as typed and the picked logo as the
    // file part "logo"; without a pick no file part goes; without an e-mail
    // change no password is asked or sent.
    void updateSendsFormAndLogo()
    {
        openTab();
        QTest::qWait(30);
        saveShot(window.get(), u"settings/tab_1440.png"_s);
        // Kept so that the uploaded part can be compared with the file byte by byte.
        const QByteArray png = imageBytes("PNG");
        const QString logo = file(u"new-logo.png"_s, png);
        // Answers at once with the path, so no system file dialog opens during the test. The pick
        // still runs as a coroutine, which is why its result is polled.
        LogoUploadField::setPickerForTesting(
            [logo](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return logo; });
        click(tab->logoField()->chooseButton());
        QTRY_COMPARE(tab->logoField()->pickedFile(), std::optional<QString>(logo));
        QCOMPARE(tab->logoField()->chooseButton()->text(), u"Change Image"_s);
        QVERIFY(tab->logoField()->fileNameLabel()->text().contains(u"new-logo"_s));
        saveShot(window.get(), u"settings/tab_logo_picked_1440.png"_s);
        tab->usernameField()->lineEdit()->selectAll();
        QTest::keyClicks(tab->usernameField()->lineEdit(), u"manager"_s);
        click(tab->updateButton());
        // The toast comes after the service has answered, so from here on the request is recorded
        // and can be counted.
        QTRY_COMPARE(Toast::currentText(), u"Updated successfully"_s);
        // The username changed but the e-mail did not, and the e-mail is what calls for the
        // password.
        QVERIFY(!shownDialog<CurrentPasswordDialog>());
        QList<FakeRequest> sent = requestsTo("/api/update-club");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(part(sent[0], "name"), "Green Baize");
        QCOMPARE(part(sent[0], "username"), "manager");
        QCOMPARE(part(sent[0], "email"), "owner@club.pk");
        QCOMPARE(part(sent[0], "address"), "12 Mall Road");
        // The file goes out as it is; a logo that had been decoded and saved again could differ in
        // its bytes.
        QCOMPARE(part(sent[0], "logo"), png);
        QVERIFY(!hasPart(sent[0], "current_password"));

        click(tab->logoField()->removeButton());
        QVERIFY(!tab->logoField()->pickedFile());
        QCOMPARE(tab->logoField()->chooseButton()->text(), u"Choose File"_s);
        click(tab->updateButton());
        QTRY_COMPARE(requestsTo("/api/update-club").size(), 2);
        // hasPart() and not part(), since the file part must be absent and not merely empty.
        QVERIFY(!hasPart(requestsTo("/api/update-club")[1], "logo"));

        // A refusal shows the service's words.
        bed->fake->on("POST", "/api/update-club",
                      FakeResponse::json(422, {{"message", "The name field is required."}}));
        // The form is sent unchanged a third time; now the toast must carry the "message" from the
        // 422 answer.
        click(tab->updateButton());
        QTRY_COMPARE(Toast::currentText(), u"The name field is required."_s);
    }

    // A changed e-mail needs the current password: asked in a small dialog and
    // sent as "current_password"; cancelling sends nothing; a wrong one comes
    // back as the service's message.
    void emailChangeAsksForPassword()
    {
        openTab();
        tab->emailField()->lineEdit()->selectAll();
        QTest::keyClicks(tab->emailField()->lineEdit(), u"new@club.pk"_s);
        click(tab->updateButton());
        auto *ask = waitForDialog<CurrentPasswordDialog>();
        QVERIFY(ask);
        saveShot(window.get(), u"settings/email_password_1440.png"_s);
        click(ask->findChild<QAbstractButton *>(u"cancelButton"_s));
        QTRY_VERIFY(!shownDialog<CurrentPasswordDialog>());
        // A request sent in spite of the cancel would need a moment to show up, so the count is
        // taken after a short wait.
        QTest::qWait(50);
        QCOMPARE(requestsTo("/api/update-club").size(), 0);

        bed->fake->on("POST", "/api/update-club",
                      FakeResponse::json(422, {{"message", "The current password is incorrect."},
                                               {"errors", QJsonObject{{"current_password", QJsonArray{"wrong"}}}}}));
        // The changed e-mail is still in the field after the cancel, so the same button asks for
        // the password again.
        click(tab->updateButton());
        ask = waitForDialog<CurrentPasswordDialog>();
        QVERIFY(ask);
        click(ask->confirmButton()); // empty: asks again, stays open
        QVERIFY(ask->isVisible());
        QTest::keyClicks(ask->passwordField()->lineEdit(), u"s3cret pass"_s);
        click(ask->confirmButton());
        // One request in all: neither the cancelled dialog nor the confirmation with an empty
        // password has sent anything.
        QTRY_COMPARE(requestsTo("/api/update-club").size(), 1);
        // The password goes out as typed, with the space inside it.
        QCOMPARE(part(requestsTo("/api/update-club")[0], "current_password"), "s3cret pass");
        QCOMPARE(part(requestsTo("/api/update-club")[0], "email"), "new@club.pk");
        QTRY_COMPARE(Toast::currentText(), u"The current password is incorrect."_s);
        QCOMPARE(tab->emailField()->text(), u"new@club.pk"_s); // kept for another try
    }

    // A picked file is checked before anything is sent.
    void logoChecks_data()
    {
        // An empty "problem" means that the file is accepted.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem");
        QTest::newRow("png") << u"a.png"_s << imageBytes("PNG") << QString();
        QTest::newRow("jpeg") << u"a.jpg"_s << imageBytes("JPEG") << QString();
        // Writing WebP depends on an image plugin of Qt, so the row exists just where the plugin
        // does.
        if (QImageWriter::supportedImageFormats().contains("webp"))
            QTest::newRow("webp") << u"a.webp"_s << imageBytes("WEBP") << QString();
        // A BMP can be read as a picture, so it is refused for its format and gets another message
        // than a file that cannot be read.
        QTest::newRow("bmp") << u"a.bmp"_s << imageBytes("BMP")
                             << u"Only PNG, JPEG or WebP images can be used as the logo."_s;
        // The name ends in .png but the content is text: the content decides, not the ending.
        QTest::newRow("text named png") << u"b.png"_s << QByteArray("not a picture at all")
                                        << u"The file is not an image that can be read."_s;
        // The first 60 bytes still hold the PNG signature and the image header, which take 33, so
        // a check of the header alone would let this file through. The picture data itself has to
        // be read.
        QTest::newRow("truncated png") << u"c.png"_s << imageBytes("PNG").left(60)
                                       << u"The file is not an image that can be read."_s;
        // Zeros after the end of a PNG do not spoil the picture, so size is the one thing wrong
        // here. 2 x 1024 x 1024 = 2,097,152 zeros plus the picture are just above the limit, and
        // the message still rounds to 2.0 MB.
        QByteArray big = imageBytes("PNG");
        big.append(QByteArray(2 * 1024 * 1024, '\0'));
        QTest::newRow("over 2 MB") << u"big.png"_s << big << u"The logo is larger than 2 MB (2.0 MB)."_s;
    }
    // Runs each file through the rule and through the widget, which must agree: a refused file is
    // not kept as picked, and its reason stands under the field.
    void logoChecks()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        const QString path = file(name, bytes);
        QCOMPARE(LogoCheck::problem(path).value_or(QString()), problem);
        LogoUploadField field;
        QCOMPARE(field.setPickedFile(path), problem.isEmpty());
        QCOMPARE(field.pickedFile().has_value(), problem.isEmpty());
        QCOMPARE(field.errorText(), problem.isEmpty() ? QString() : problem);
    }

    void missingLogoFileAndFailingPicker()
    {
        // A path with no file behind it gets its own message, apart from a file whose content is
        // not an image.
        QCOMPARE(LogoCheck::problem(files->filePath(u"gone.png"_s)).value_or(QString()), u"The file cannot be read."_s);
        openTab();
        // The co_return after the throw is not reached, but it makes the lambda a coroutine.
        // Without it the exception would leave the call itself instead of travelling through the
        // task that the field awaits.
        LogoUploadField::setPickerForTesting([](QWidget *) -> QCoro::Task<std::optional<QString>> {
            throw std::runtime_error("no portal");
            co_return std::nullopt;
        });
        click(tab->logoField()->chooseButton());
        QTRY_COMPARE(Toast::currentText(), u"Could not open gallery: no portal"_s);
        // The failed pick must end the picking state; the second click below relies on it.
        QVERIFY(!tab->logoField()->isPicking());
        // A file that fails the checks is not sent.
        const QString bad = file(u"x.png"_s, "text");
        LogoUploadField::setPickerForTesting(
            [bad](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return bad; });
        click(tab->logoField()->chooseButton());
        QTRY_VERIFY(!tab->logoField()->errorText().isEmpty());
        QVERIFY(!tab->logoField()->pickedFile());
        click(tab->updateButton());
        // A refused logo does not block the form: the texts are sent and just the file part is
        // missing.
        QTRY_COMPARE(requestsTo("/api/update-club").size(), 1);
        QVERIFY(!hasPart(requestsTo("/api/update-club")[0], "logo"));
    }

    // A logo the service cannot give shows the broken-image symbol.
    void brokenLogo()
    {
        // Set before the tab opens, as the logo is asked for while the tab loads.
        bed->fake->on("GET", "/storage/logos/club.png", FakeResponse::raw(404, "missing"));
        openTab();
        QTRY_COMPARE(tab->currentLogoState(), u"broken"_s);
    }

    // The PIN checks run in this order, each its own alert; the current PIN is
    // required only when a PIN is set.
    void pinAlerts_data()
    {
        // An empty "title" means that the check passes with no alert.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<QString>("title");
        // Breaks three rules at once: the new PIN and its repeat differ, "123" is too short and
        // the current PIN is missing. The mismatch must be the one reported.
        QTest::newRow("mismatch first") << QString() << u"123"_s << u"1234"_s << true << u"PIN Mismatch"_s;
        // This row and the next two fix the limits: 3 digits and 9 are refused, 8 pass. The "fine"
        // row shows that 4 pass as well.
        QTest::newRow("three digits") << u"1111"_s << u"123"_s << u"123"_s << true << u"Invalid PIN"_s;
        QTest::newRow("nine digits") << u"1111"_s << u"123456789"_s << u"123456789"_s << true << u"Invalid PIN"_s;
        QTest::newRow("eight digits") << u"1111"_s << u"12345678"_s << u"12345678"_s << true << QString();
        // Two empty inputs are equal, so the mismatch rule lets them through and the length rule
        // stops them. The current PIN is missing too, which shows that length is checked before
        // it.
        QTest::newRow("empty new") << QString() << QString() << QString() << true << u"Invalid PIN"_s;
        QTest::newRow("missing current") << QString() << u"4321"_s << u"4321"_s << true << u"Missing Current PIN"_s;
        QTest::newRow("fine") << u"1111"_s << u"4321"_s << u"4321"_s << true << QString();
        // The same input as "missing current" but with no PIN set, so the empty current PIN is
        // accepted.
        QTest::newRow("first PIN") << QString() << u"4321"_s << u"4321"_s << false << QString();
        QTest::newRow("first PIN, three digits") << QString() << u"432"_s << u"432"_s << false << u"Invalid PIN"_s;
    }
    void pinAlerts()
    {
        QFETCH(QString, current);
        QFETCH(QString, pin);
        QFETCH(QString, confirm);
        QFETCH(bool, pinSet);
        QFETCH(QString, title);
        // Just the titles are compared, with an empty one standing for no alert.
        const auto alert = PinRules::check(current, pin, confirm, pinSet);
        QCOMPARE(alert ? alert->title : QString(), title);
    }

    // The PIN dialog: letters never enter, the alerts show and send nothing, a
    // good PIN is sent and kept locally; the switch appears once a PIN is known.
    // A first PIN has no current one: that field is left out and nothing is
    // asked for it. Once a PIN is set the current one is required.
    void pinDialogAndSwitch()
    {
        openTab();
        // The default profile carries no "pin", so the provider knows none and the row with the
        // switch stays hidden.
        QVERIFY(!settings->hasPin());
        QVERIFY(!tab->pinLockRow()->isVisible());
        click(tab->pinButton());
        auto *dialog = waitForDialog<UpdatePinDialog>();
        QVERIFY(dialog);
        QVERIFY(!dialog->currentField()->isVisible());
        // Digits only, at most eight of them.
        QTest::keyClicks(dialog->newField()->lineEdit(), u"12a34b56789"_s);
        // Dropping the letters from "12a34b56789" leaves 123456789, and the ninth digit does not
        // fit.
        QCOMPARE(dialog->newField()->text(), u"12345678"_s);
        // One digit short on purpose; typing the "8" after the alert completes it to match the new
        // PIN.
        QTest::keyClicks(dialog->confirmField()->lineEdit(), u"1234567"_s);
        saveShot(window.get(), u"settings/pin_dialog_first_1440.png"_s);
        click(dialog->saveButton());
        QCOMPARE(alertTitle(), u"PIN Mismatch"_s);
        saveShot(window.get(), u"settings/pin_alert_1440.png"_s);
        closeAlert();
        // The mismatch is found before sending, so the service has heard nothing yet.
        QCOMPARE(requestsTo("/api/update-pin").size(), 0);

        bed->fake->on("POST", "/api/update-pin", FakeResponse::json(200, {{"status", true}}));
        QTest::keyClicks(dialog->confirmField()->lineEdit(), u"8"_s);
        click(dialog->saveButton());
        QTRY_VERIFY(!shownDialog<UpdatePinDialog>());
        QTRY_COMPARE(Toast::currentText(), u"✅ PIN updated successfully"_s);
        // The key must be missing from the body, not sent as an empty text.
        QVERIFY(!requestsTo("/api/update-pin").last().json().contains("current_pin"));
        // The accepted PIN is known locally straight away, without loading the profile again.
        QVERIFY(settings->verifyPin(u"12345678"_s));
        QCOMPARE(settings->pinLength(), 8);
        Toast::dismiss();

        // A PIN is set now: the current one is asked for, and required.
        click(tab->pinButton());
        dialog = waitForDialog<UpdatePinDialog>();
        QVERIFY(dialog);
        QVERIFY(dialog->currentField()->isVisible());
        QTest::keyClicks(dialog->newField()->lineEdit(), u"2468"_s);
        QTest::keyClicks(dialog->confirmField()->lineEdit(), u"2468"_s);
        saveShot(window.get(), u"settings/pin_dialog_1440.png"_s);
        click(dialog->saveButton());
        QCOMPARE(alertTitle(), u"Missing Current PIN"_s);
        closeAlert();
        // The one request is that of the first PIN; the alert about the missing current PIN sent
        // none.
        QCOMPARE(requestsTo("/api/update-pin").size(), 1);

        bed->fake->on("POST", "/api/update-pin",
                      FakeResponse::json(422, {{"message", "The current PIN is incorrect."}}));
        // The new PIN and its repeat are still in the dialog after the alert, so the current one
        // is all that has to be typed.
        QTest::keyClicks(dialog->currentField()->lineEdit(), u"0000"_s);
        click(dialog->saveButton());
        // This alert comes from the service's refusal, so alertTitle() has to wait for the answer,
        // unlike the alerts of the local checks.
        QCOMPARE(alertTitle(), u"PIN Update Failed"_s);
        QVERIFY(shownDialog<ConfirmDialog>()->findChildren<QLabel *>().size() > 0);
        closeAlert();
        QVERIFY(dialog->isVisible());
        QCOMPARE(requestsTo("/api/update-pin").last().json().value("current_pin").toString(), u"0000"_s);
        // A refused change must leave the local PIN as it was: still 12345678 and not 2468.
        QVERIFY(settings->verifyPin(u"12345678"_s));
        click(dialog->findChild<QAbstractButton *>(u"cancelButton"_s));
        QTRY_VERIFY(!shownDialog<UpdatePinDialog>());

        // The row shows on the next redraw, off at first.
        settings->loadPinLockSetting();
        QTRY_VERIFY(tab->pinLockRow()->isVisible());
        QVERIFY(!tab->pinLockSwitch()->isChecked());
        QCOMPARE(tab->pinLockCaption()->text(), u"Dashboard opens without PIN"_s);
        // One click has to reach three places: the provider, the stored preference and the
        // caption.
        click(tab->pinLockSwitch());
        QVERIFY(settings->pinLockEnabled());
        // Compared as an optional, so a preference that was never written does not pass for false
        // or true.
        QCOMPARE(Preferences::instance().getBool(u"pin_lock_enabled"_s), std::optional<bool>(true));
        QCOMPARE(tab->pinLockCaption()->text(), u"PIN required to open Dashboard"_s);
        QTest::qWait(30);
        saveShot(window.get(), u"settings/tab_pin_lock_1440.png"_s);
    }

    // A PIN given by the service shows the switch at once.
    void switchFollowsServicePin()
    {
        // With the PIN in the first answer no dialog and no reload are needed, unlike in
        // pinDialogAndSwitch().
        bed->fake->on("GET", "/api/user-data",
                      FakeResponse::json(
                          200, userData(u"Green Baize"_s, u"0300"_s, u"owner@club.pk"_s, QJsonValue(), u"2468"_s)));
        openTab();
        QTRY_VERIFY(tab->pinLockRow()->isVisible());
    }

    // Three tries in one dialog: a mismatch stopped locally, a refusal by the service, then
    // success. The inputs must survive the first two, as just the repeated password is typed
    // again.
    void passwordDialog()
    {
        openTab();
        click(tab->passwordButton());
        auto *dialog = waitForDialog<UpdatePasswordDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->currentField()->lineEdit(), u"old-pass"_s);
        QTest::keyClicks(dialog->newField()->lineEdit(), u"new-pass-1"_s);
        QTest::keyClicks(dialog->confirmField()->lineEdit(), u"new-pass-2"_s);
        saveShot(window.get(), u"settings/password_dialog_1440.png"_s);
        click(dialog->saveButton());
        QTRY_COMPARE(Toast::currentText(), u"Passwords do not match"_s);
        // Unlike the PIN alerts this mismatch is a toast, but it too is found before anything is
        // sent.
        QCOMPARE(requestsTo("/api/update-password").size(), 0);
        dialog->confirmField()->lineEdit()->clear();
        QTest::keyClicks(dialog->confirmField()->lineEdit(), u"new-pass-1"_s);
        bed->fake->on("POST", "/api/update-password",
                      FakeResponse::json(422, {{"message", "The old password is wrong."}}));
        click(dialog->saveButton());
        QTRY_COMPARE(Toast::currentText(), u"The old password is wrong."_s);
        QVERIFY(dialog->isVisible());
        bed->fake->on("POST", "/api/update-password", FakeResponse::json(200, {{"status", true}}));
        click(dialog->saveButton());
        QTRY_VERIFY(!shownDialog<UpdatePasswordDialog>());
        QTRY_COMPARE(Toast::currentText(), u"Password updated successfully"_s);
        // Two requests went out by now, the refused one and the accepted one; last() takes the
        // accepted one.
        const QJsonObject body = requestsTo("/api/update-password").last().json();
        QCOMPARE(body.value("old_password").toString(), u"old-pass"_s);
        QCOMPARE(body.value("password_confirmation").toString(), u"new-pass-1"_s);
    }

    // The account's sign-ins: this counter first and without "Sign Out"; signing
    // another out asks first, ends it at the service and shows what is left; a
    // failure says why and offers another try.
    void signedInCounters()
    {
        // The two entries cover both forms of time, with and without fractions of a second, and
        // "mine" has a null "last_used_at", for a sign-in not used yet.
        const QJsonObject other{{"id", 7},
                                {"created_at", "2026-12-01T09:15:00.000000Z"},
                                {"last_used_at", "2026-12-17T18:40:00Z"},
                                {"client", "192.168.1.20"},
                                {"current", false}};
        const QJsonObject mine{{"id", 9},
                               {"created_at", "2026-12-18T08:00:00.000000Z"},
                               {"last_used_at", QJsonValue()},
                               {"client", "192.168.1.10"},
                               {"current", true}};
        // The first load fails so that the message and the retry button can be tested before the
        // list is.
        bed->fake->on("GET", "/api/sessions", FakeResponse::json(500, {{"message", "Server Error"}}));
        openTab();
        click(tab->countersButton());
        auto *dialog = waitForDialog<SignedInCountersDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->findChild<QLabel *>(u"countersMessage"_s));
        QCOMPARE(dialog->findChild<QLabel *>(u"countersMessage"_s)->text(), u"Server Error"_s);

        // The service lists "other" before "mine", so finding id 9 first proves that the dialog
        // puts the current counter on top by itself.
        bed->fake->on("GET", "/api/sessions",
                      FakeResponse::json(200, {{"status", true}, {"data", QJsonArray{other, mine}}}));
        click(dialog->findChild<QAbstractButton *>(u"countersRetryButton"_s));
        QTRY_COMPARE(dialog->sessions().size(), 2);
        QCOMPARE(dialog->sessions().first().id, 9); // this counter first
        QTRY_COMPARE(dialog->findChildren<QFrame *>(u"counterRow"_s).size(), 2);
        for (QFrame *row : dialog->findChildren<QFrame *>(u"counterRow"_s))
            QVERIFY(row->isVisible());
        // Two rows but one button: the counter in use cannot be signed out from here. The button's
        // parent is the row, which carries the session id as a property.
        const auto buttons = dialog->findChildren<QAbstractButton *>(u"signOutCounterButton"_s);
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->parentWidget()->property("sessionId").toLongLong(), 7);
        saveShot(window.get(), u"settings/signed_in_counters_1440.png"_s);

        // Cancelled: nothing is sent.
        click(buttons.first());
        auto *confirm = waitForDialog<ConfirmDialog>();
        QVERIFY(confirm);
        click(confirm->findChild<QAbstractButton *>(u"confirmCancel"_s));
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(requestsTo("/api/sessions/7").size(), 0);

        // Both answers have to be in place before the question is accepted, because the dialog
        // asks for the list again after the sign-out, and that list must then hold "mine" alone.
        bed->fake->on("DELETE", "/api/sessions/7", FakeResponse::json(200, {{"status", true}}));
        bed->fake->on("GET", "/api/sessions",
                      FakeResponse::json(200, {{"status", true}, {"data", QJsonArray{mine}}}));
        click(dialog->findChildren<QAbstractButton *>(u"signOutCounterButton"_s).first());
        // Here the dialog is a question, and pressing its accept button is the yes.
        closeAlert();
        // The path is matched in full, so the loads of "/api/sessions" do not count here.
        QTRY_COMPARE(requestsTo("/api/sessions/7").size(), 1);
        QCOMPARE(requestsTo("/api/sessions/7").first().method, "DELETE");
        QTRY_COMPARE(dialog->sessions().size(), 1);
        QTRY_COMPARE(dialog->findChildren<QFrame *>(u"counterRow"_s).size(), 1);
        QVERIFY(dialog->findChildren<QAbstractButton *>(u"signOutCounterButton"_s).isEmpty());
    }

    // The printer section: saved to the preferences the print service reads,
    // a test page over TCP to a listener, the reasons of a failure, the last result.
    void printerSection()
    {
        // Takes the test page in place of a printer; its port is read from port() and typed into
        // the form.
        PrinterListener listener;
        openTab();
        ReceiptPrinterSection *section = tab->printerSection();
        QVERIFY(section->noneOption()->isChecked());
        QVERIFY(!section->overrideNote()->isVisible());
        QVERIFY(section->lastResultLabel()->text().contains(u"nothing printed"_s));
        click(section->networkOption());
        QTRY_VERIFY(section->hostField()->isVisible());
        QCOMPARE(section->portField()->text(), u"9100"_s);
        // The host is still empty, so saving is refused with a status that names the address, and
        // the stored settings must remain at None.
        click(section->saveButton());
        QVERIFY(section->statusLabel()->text().contains(u"address"_s));
        QCOMPARE(PrinterSettings::fromPreferences().mode, PrinterSettings::Mode::None);

        QTest::keyClicks(section->hostField()->lineEdit(), u"127.0.0.1"_s);
        // The field already holds 9100; without clearing it the new digits would be added to that.
        section->portField()->lineEdit()->clear();
        QTest::keyClicks(section->portField()->lineEdit(), QString::number(listener.port()));
        click(section->saveButton());
        const PrinterSettings saved = PrinterSettings::fromPreferences();
        QCOMPARE(saved.mode, PrinterSettings::Mode::Network);
        QCOMPARE(saved.host, u"127.0.0.1"_s);
        QCOMPARE(saved.port, listener.port());
        // current() gives the saved settings here because no --printer override is set;
        // printerOverrideAndDevices() covers the other case.
        QCOMPARE(PrinterSettings::current(), saved);

        click(section->testButton());
        QVERIFY(listener.waitForJobs(1));
        const QByteArray job = listener.jobs().first();
        // ESC @ resets an ESC/POS printer and GS V cuts the paper, so the job must begin with the
        // first and contain the second.
        QVERIFY(job.startsWith("\x1b@"));
        // The club name comes from the loaded profile, "Green Baize", and is printed in capitals.
        QVERIFY(job.contains("GREEN BAIZE"));
        // A ruler of 48 digits that must arrive in one piece; a line broken earlier would split
        // it.
        QVERIFY(job.contains("123456789012345678901234567890123456789012345678"));
        QVERIFY(job.contains("\x1dV"));
        // The text is compared up to the colon, since the port differs from run to run.
        QTRY_VERIFY(section->statusLabel()->text().startsWith(u"Test page sent to 127.0.0.1:"_s));
        QTRY_VERIFY(section->lastResultLabel()->text().contains(u"Test page"_s));
        QVERIFY(section->lastResultLabel()->text().contains(u"printed"_s));
        // The section sits below the fold: scroll to it, as the operator does.
        QScrollArea *scroll = nullptr;
        // Climbs from the section to the nearest scroll area around it. If there is none the loop
        // ends at the top with a null pointer, which the next check reports.
        for (QWidget *up = section->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea *>(up);
        QVERIFY(scroll);
        scroll->ensureWidgetVisible(section->testButton(), 0, 24);
        // Called last, so the result label wins if the button and the label do not both fit.
        scroll->ensureWidgetVisible(section->lastResultLabel(), 0, 24);
        QTest::qWait(30);
        // The label's rectangle in the viewport's coordinates. Requiring the viewport to contain
        // it makes sure that the whole label is in the picture.
        const QRect shown(section->lastResultLabel()->mapTo(scroll->viewport(), QPoint()),
                          section->lastResultLabel()->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        saveShot(window.get(), u"settings/printer_1440.png"_s);

        section->portField()->lineEdit()->clear();
        // Nobody listens on this port, so the connection is refused at once. Save is not pressed
        // before the test, which shows that the test page goes by what is in the fields.
        QTest::keyClicks(section->portField()->lineEdit(), QString::number(PrinterListener::closedPort()));
        click(section->testButton());
        QTRY_VERIFY(section->statusLabel()->text().contains(u"refused the connection"_s));
        QVERIFY(section->lastResultLabel()->text().contains(u"failed"_s));

        click(section->deviceOption());
        // A path that does not start at the root is refused by save(); the full one below is
        // accepted and stored.
        section->deviceField()->setEditText(u"usb/lp0"_s);
        QVERIFY(!section->save());
        section->deviceField()->setEditText(u"/dev/usb/lp0"_s);
        QVERIFY(section->save());
        QCOMPARE(PrinterSettings::fromPreferences().devicePath, u"/dev/usb/lp0"_s);
        // A plain file is never written to.
        const QString plain = file(u"not-a-printer"_s, "keep");
        section->deviceField()->setEditText(plain);
        click(section->testButton());
        QTRY_VERIFY(section->statusLabel()->text().contains(u"is not a printer device"_s));
        // Read back after the refusal has shown, to prove that the file still holds what was put
        // in.
        QFile f(plain);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    }

    // --printer wins for one run and the section says so; devices found are offered.
    void printerOverrideAndDevices()
    {
        // Works on a copy of the configuration and sets it for the whole process, so the override
        // has to be cleared again at the end for the tests that follow.
        AppConfig config = AppConfig::current();
        config.printer = u"10.0.0.9:9101"_s;
        AppConfig::setCurrent(config);
        // An empty file whose name fits the pattern "lp*" is enough to be offered as a device.
        file(u"lp0"_s, "");
        // A provider of its own that looks just in the temporary directory, so printers on the
        // machine running the tests cannot change the count of 1.
        ReceiptPrinterProvider withDevices({.deviceGlobs = {files->filePath(u"lp*"_s)}});
        ReceiptPrinterSection section(&withDevices, [] { return u"Club"_s; });
        // Needed for the next check: isVisible() is false for a child as long as its parent is not
        // shown.
        section.show();
        QVERIFY(section.overrideNote()->isVisible());
        QVERIFY(section.overrideNote()->text().contains(u"10.0.0.9:9101"_s));
        QCOMPARE(section.deviceField()->count(), 1);
        QCOMPARE(section.deviceField()->itemText(0), files->filePath(u"lp0"_s));
        config.printer.clear();
        AppConfig::setCurrent(config);
    }

    // openTab() has waited for the load to end, so a spinner still on screen here would be a
    // leftover. The PIN dialog stays open at the end and is closed by cleanup().
    void mobileLayout()
    {
        openTab({800, 900});
        QVERIFY(!tab->isShowingSpinner());
        QTest::qWait(30);
        saveShot(window.get(), u"settings/tab_800.png"_s);
        click(tab->pinButton());
        QVERIFY(waitForDialog<UpdatePinDialog>());
        saveShot(window.get(), u"settings/pin_dialog_800.png"_s);
    }
};

// Supplies main() for this test program; the generated moc code must follow the class in this same
// file.
QTEST_MAIN(TestClubSettingsTab)
#include "tst_club_settings_tab.moc"
