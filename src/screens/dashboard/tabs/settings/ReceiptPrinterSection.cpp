/*
 * Edits the receipt printer setting and can send a test page to it. The constructor fills the form
 * from the stored preferences; the radio buttons decide which input row is visible. Saving and
 * testing both go through readForm, which turns the form into PrinterSettings or an error text for
 * the status line. A test therefore uses what the form shows now, saved or not, while only save
 * writes the preferences. The last line follows the provider's changed signal and tells how the
 * latest print went.
 */
#include "screens/dashboard/tabs/settings/ReceiptPrinterSection.h"

#include "core/AppConfig.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "providers/ReceiptPrinterProvider.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &text, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(AppTextStyles::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    l->setWordWrap(true);
    return l;
}

} // namespace

// `printing` may be null: no devices are listed, the last-print line stays at its "nothing
// printed" text, and a test page ends with an error message.
ReceiptPrinterSection::ReceiptPrinterSection(ReceiptPrinterProvider *printing, ClubName clubName, QWidget *parent)
    : QFrame(parent)
    , m_printing(printing)
    , m_clubName(std::move(clubName))
{
    setObjectName(QStringLiteral("receiptPrinterSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_override = label(QString(), 13, QFont::Medium, QStringLiteral("#92400E"), this);
    m_override->setObjectName(QStringLiteral("printerOverrideNote"));
    m_override->setStyleSheet(QStringLiteral("color: #92400E; background: #FFFBEB; border: 1px solid #FDE68A;"
                                             " border-radius: 10px; padding: 8px 12px;"));
    layout->addWidget(m_override);
    const QString given = AppConfig::current().printer.trimmed();
    // Empty when no printer was given for this run or its text could not be parsed; the note is
    // hidden in both cases. The value serves the note only and does not alter the form below.
    const std::optional<PrinterSettings> forced = given.isEmpty() ? std::nullopt : PrinterSettings::fromText(given);
    if (forced)
        m_override->setText(tr("This run prints to %1, set with --printer; it wins over the setting below, which "
                               "applies when the program starts without it.")
                                .arg(forced->describe()));
    m_override->setVisible(forced.has_value());

    layout->addWidget(new FieldLabel(tr("PRINTER"), this));
    auto *modes = new QWidget(this);
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(0, 0, 0, 0);
    modeRow->setSpacing(18);
    m_none = new QRadioButton(tr("None (receipts go to the log)"), modes);
    m_none->setObjectName(QStringLiteral("printerNone"));
    m_network = new QRadioButton(tr("Network printer"), modes);
    m_network->setObjectName(QStringLiteral("printerNetwork"));
    m_device = new QRadioButton(tr("Device (USB)"), modes);
    m_device->setObjectName(QStringLiteral("printerDevice"));
    // The group lets one connection serve all three buttons and keeps a single one checked.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *b : {m_none, m_network, m_device}) {
        b->setFont(AppTextStyles::font(14));
        b->setStyleSheet(QStringLiteral("color: #1E293B;"));
        group->addButton(b);
        modeRow->addWidget(b);
    }
    modeRow->addStretch(1);
    layout->addWidget(modes);

    m_networkBox = new QWidget(this);
    auto *netLayout = new QHBoxLayout(m_networkBox);
    netLayout->setContentsMargins(0, 0, 0, 0);
    netLayout->setSpacing(12);
    auto *hostColumn = new QVBoxLayout;
    hostColumn->setSpacing(6);
    hostColumn->addWidget(new FieldLabel(tr("PRINTER ADDRESS"), m_networkBox));
    m_host = new AppFormField(m_networkBox);
    m_host->setObjectName(QStringLiteral("printerHostField"));
    m_host->setHint(QStringLiteral("192.168.1.50"));
    m_host->setLeadingPixmap(
        [this](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Printer, c, 18, devicePixelRatioF()); });
    hostColumn->addWidget(m_host);
    auto *portColumn = new QVBoxLayout;
    portColumn->setSpacing(6);
    portColumn->addWidget(new FieldLabel(tr("PORT"), m_networkBox));
    m_port = new AppFormField(m_networkBox);
    m_port->setObjectName(QStringLiteral("printerPortField"));
    m_port->setHint(QStringLiteral("9100"));
    // Limits typing to at most five digits but not to a valid port: 0 and 70000 can both be
    // entered and are refused later by readForm.
    m_port->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), m_port));
    m_port->setFixedWidth(130);
    portColumn->addWidget(m_port);
    netLayout->addLayout(hostColumn, 1);
    netLayout->addLayout(portColumn);
    layout->addWidget(m_networkBox);

    m_deviceRow = new QWidget(this);
    auto *deviceLayout = new QVBoxLayout(m_deviceRow);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->setSpacing(6);
    deviceLayout->addWidget(new FieldLabel(tr("DEVICE"), m_deviceRow));
    m_deviceBox = new QComboBox(m_deviceRow);
    m_deviceBox->setObjectName(QStringLiteral("printerDeviceField"));
    m_deviceBox->setEditable(true);
    m_deviceBox->setFixedHeight(44);
    m_deviceBox->lineEdit()->setPlaceholderText(QStringLiteral("/dev/usb/lp0"));
    m_deviceBox->setStyleSheet(
        QStringLiteral("QComboBox { background: white; border: 1px solid #E2E8F0; border-radius: 10px;"
                       " padding: 0 10px; font-size: 14px; color: #1E293B; }"));
    // The list of devices is read once, when the section is built. The box is editable, so a path
    // that was not found can still be typed in.
    if (m_printing)
        m_deviceBox->addItems(m_printing->findDevices());
    deviceLayout->addWidget(m_deviceBox);
    layout->addWidget(m_deviceRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_save = new DialogPrimaryButton(tr("Save Printer"), this);
    m_save->setObjectName(QStringLiteral("savePrinterButton"));
    m_test = new DialogSecondaryButton(tr("Print Test Page"), this);
    m_test->setObjectName(QStringLiteral("testPageButton"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_test);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_status = label(QString(), 13, QFont::Medium, QStringLiteral("#047857"), this);
    m_status->setObjectName(QStringLiteral("printerStatus"));
    m_status->hide();
    layout->addWidget(m_status);
    m_last = label(QString(), 13, QFont::Normal, QStringLiteral("#64748B"), this);
    m_last->setObjectName(QStringLiteral("printerLastResult"));
    layout->addWidget(m_last);

    // Switching modes toggles two buttons, one off and one on, so this runs twice; refreshMode
    // reads the present state and is not harmed by the repeat.
    connect(group, &QButtonGroup::buttonToggled, this, [this] { refreshMode(); });
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
    connect(m_test, &QAbstractButton::clicked, this, [this] { printTestPage(); });
    if (m_printing)
        connect(m_printing, &ReceiptPrinterProvider::changed, this, &ReceiptPrinterSection::refreshLastResult);
    // Shows the stored setting, not the one given for this run, because the stored one is what
    // Save Printer replaces. Comes after all widgets are made, since it writes to most of them.
    showSettings(PrinterSettings::fromPreferences());
    refreshLastResult();
}

// Puts a setting into the form. Only the inputs of its own mode take its values; for other modes
// the address is emptied and the port shows the default.
void ReceiptPrinterSection::showSettings(const PrinterSettings &settings)
{
    // An exclusive group ignores setChecked(false) on its checked button, so the one call that
    // passes true does the switching, whatever the order.
    m_none->setChecked(settings.mode == PrinterSettings::Mode::None);
    m_network->setChecked(settings.mode == PrinterSettings::Mode::Network);
    m_device->setChecked(settings.mode == PrinterSettings::Mode::Device);
    m_host->setText(settings.mode == PrinterSettings::Mode::Network ? settings.host : QString());
    m_port->setText(QString::number(settings.mode == PrinterSettings::Mode::Network ? settings.port
                                                                                    : PrinterSettings::kDefaultPort));
    // setEditText shows the stored path even when that device is not in the list, for instance
    // because it is unplugged.
    if (settings.mode == PrinterSettings::Mode::Device)
        m_deviceBox->setEditText(settings.devicePath);
    // Called directly because no toggle is signalled when the right button was checked already.
    refreshMode();
}

void ReceiptPrinterSection::refreshMode()
{
    m_networkBox->setVisible(m_network->isChecked());
    m_deviceRow->setVisible(m_device->isChecked());
}

// Returns either a printer with an empty error or no printer and the text to show. It changes
// nothing, so a failed check leaves both the form and the preferences as they are.
ReceiptPrinterSection::FormResult ReceiptPrinterSection::readForm() const
{
    if (m_network->isChecked()) {
        const QString host = m_host->text().trimmed();
        if (host.isEmpty())
            return {std::nullopt, tr("Enter the printer's address, for example 192.168.1.50.")};
        const QString portText = m_port->text().trimmed();
        // An empty port field is valid and means the default port, so `ok` starts true in that
        // case; otherwise toUInt sets it.
        bool ok = portText.isEmpty();
        const uint port = portText.isEmpty() ? PrinterSettings::kDefaultPort : portText.toUInt(&ok);
        // The digits may parse and still be out of range: 70000 is a fine uint but no port, and 0
        // is refused as well.
        if (!ok || port == 0 || port > 65535)
            return {std::nullopt, tr("The port must be a number from 1 to 65535.")};
        // An IPv6 address holds colons itself and needs brackets to be told apart from the port:
        // fe80::1 with port 9100 becomes [fe80::1]:9100. An address typed with its opening bracket
        // is left as it is.
        const QString address = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['))
                                    ? QLatin1Char('[') + host + QLatin1Char(']')
                                    : host;
        // The parts are joined and parsed by PrinterSettings::fromText, which also reads the
        // printer given for a run, so both accept the same addresses.
        const std::optional<PrinterSettings> parsed = PrinterSettings::fromText(address + QLatin1Char(':')
                                                                                + QString::number(port));
        // The text can also parse as some other kind of printer; under the network choice that
        // counts as an error.
        if (!parsed || parsed->mode != PrinterSettings::Mode::Network)
            return {std::nullopt, tr("\"%1\" is not a printer address.").arg(host)};
        return {parsed, {}};
    }
    if (m_device->isChecked()) {
        const QString path = m_deviceBox->currentText().trimmed();
        // Asks for an absolute path, which also turns away an empty field. Whether the device
        // exists is not checked here.
        if (!path.startsWith(QLatin1Char('/')))
            return {std::nullopt, tr("Enter the full path of the printer device, for example /dev/usb/lp0.")};
        PrinterSettings s;
        s.mode = PrinterSettings::Mode::Device;
        s.devicePath = path;
        return {s, {}};
    }
    // Neither the network nor the device button is checked, so default settings go back without an
    // error.
    return {PrinterSettings{}, {}};
}

// Sets text and colour together, so a success after an error does not stay red. An empty text
// hides the line.
void ReceiptPrinterSection::setStatus(const QString &text, bool error)
{
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                .arg(error ? QStringLiteral("#DC2626") : QStringLiteral("#047857")));
    m_status->setVisible(!text.isEmpty());
}

// Returns false and leaves the stored setting untouched when the form does not hold a valid
// printer; the reason goes to the status line.
bool ReceiptPrinterSection::save()
{
    const FormResult form = readForm();
    if (!form.printer) {
        setStatus(form.error, true);
        return false;
    }
    form.printer->saveToPreferences();
    // Tells from the setting itself whether a real printer was stored, since a valid form may also
    // mean "none".
    setStatus(form.printer->isReal() ? tr("Receipts will print to %1.").arg(form.printer->describe())
                                     : tr("Receipts will be written to the log only."),
              false);
    return true;
}

QCoro::Task<> ReceiptPrinterSection::printTestPage()
{
    // One test page at a time. The button is disabled meanwhile, but the method can also be called
    // directly.
    if (m_testing)
        co_return;
    // Kept in the coroutine for its whole run, so the messages after the wait name the printer
    // that was tested even if the form has been edited since.
    const FormResult form = readForm();
    if (!form.printer) {
        setStatus(form.error, true);
        co_return;
    }
    m_testing = true;
    m_test->setEnabled(false);
    setStatus(tr("Sending a test page to %1…").arg(form.printer->describe()), false);
    const QPointer<ReceiptPrinterSection> self(this);
    // Stands as the answer when there is no provider: the co_await is skipped and this failure is
    // reported below.
    PrintResult result{false, tr("No receipt printer in this window.")};
    if (m_printing) {
        // The club name is asked for at this moment, so it is the current one; without a callback
        // it is empty. The task is a named local here too and is moved into the co_await.
        QCoro::Task<PrintResult> job = m_printing->printTestPage(*form.printer, m_clubName ? m_clubName() : QString());
        result = co_await std::move(job);
    }
    // The section may have been destroyed while the page was printing; nothing of it may be
    // touched then.
    if (!self)
        co_return;
    m_testing = false;
    m_test->setEnabled(true);
    // Failure is tested first, so the two success texts appear only for a job that went through.
    // The last one covers the "none" choice, where the page goes to the log.
    if (!result.success)
        setStatus(result.message, true);
    else if (form.printer->isReal())
        setStatus(tr("Test page sent to %1.").arg(form.printer->describe()), false);
    else
        setStatus(tr("No printer is set: the test page was written to the log."), false);
}

// Also called from the constructor, so that a print made before this section existed shows at
// once. Without a provider the line says that nothing has been printed.
void ReceiptPrinterSection::refreshLastResult()
{
    const std::optional<PrintJournal::Entry> last = m_printing ? m_printing->lastResult() : std::nullopt;
    if (!last) {
        m_last->setText(tr("Last print: nothing printed in this run yet"));
        return;
    }
    // Twelve-hour clock: 15:04 shows as 03:04 PM.
    const QString when = last->at.toString(QStringLiteral("hh:mm AP"));
    // All values go into a single arg() call, which fills the places in one pass; a "%2" inside a
    // printer name or an error message is then left as plain text.
    m_last->setText(last->result.success
                        ? tr("Last print: %1 at %2 — printed (%3)").arg(last->what, when, last->printer)
                        : tr("Last print: %1 at %2 — failed: %3").arg(last->what, when, last->result.message));
}
