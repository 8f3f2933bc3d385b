/*
 * Builds the settings page of a club account and keeps its form in step with SettingsProvider. The
 * constructor lays out a stack of two pages, a spinner and the scrolled cards, and connects the
 * buttons; the first show then asks the provider for data. Its changed signal leads to
 * onProviderChanged, which picks the page, merges a new profile into the form through m_refill,
 * starts the logo fetch and refreshes the PIN lock row. updateSettings goes the other way, from
 * the form to the provider. Both coroutines can resume after the tab is gone, so they check a
 * QPointer to it before touching members.
 */
#include "screens/dashboard/tabs/settings/ClubSettingsTab.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/ResponsiveWatcher.h"
#include "providers/SettingsProvider.h"
#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/settings/LogoUploadField.h"
#include "screens/dashboard/tabs/settings/ReceiptPrinterSection.h"
#include "screens/dashboard/tabs/settings/SecurityDialogs.h"
#include "screens/dashboard/tabs/settings/SignedInCountersDialog.h"
#include "screens/dashboard/tabs/settings/ToggleSwitch.h"
#include "widgets/PrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/Spinner.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// QLabel is itself a QFrame, so a QFrame rule in a parent's style sheet would reach it too;
// clearing background and border keeps the text plain on its card.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    label->setWordWrap(true);
    return label;
}

// A white card with an icon and a title over its rows.
QFrame *section(const QString &title, const QPixmap &icon, QVBoxLayout **body, QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The name ties the card to its own style rule. With a bare QFrame selector the border and
    // white fill would also reach the frames and labels inside the card.
    card->setObjectName(QStringLiteral("settingsSection"));
    card->setStyleSheet(QStringLiteral("QFrame#settingsSection { background: white; border: 1px solid #E2E8F0;"
                                       " border-radius: 14px; }"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 22);
    layout->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *badge = new QLabel(card);
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(icon);
    badge->setStyleSheet(QStringLiteral("background: #ECFDF5; border: none; border-radius: 10px;"));
    head->addWidget(badge);
    head->addWidget(text(title, 16, QFont::DemiBold, QStringLiteral("#1E293B"), card), 1);
    layout->addLayout(head);
    auto *line = new QFrame(card);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #F1F5F9; border: none;"));
    layout->addWidget(line);
    *body = layout;
    // The caller adds its rows through *body and must still place the returned card in a page
    // layout; nothing here does that.
    return card;
}

QPushButton *outlinedButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(40);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1.5px solid #10B981; border-radius: 10px;"
                       " padding: 0 18px; font-size: 13px; font-weight: 600; color: #047857; }"
                       "QPushButton:hover { background: #ECFDF5; }"));
    return button;
}

} // namespace

// A null `settings` is accepted: no signal is connected, and onProviderChanged then treats it as
// "no club, not loading", so the form page shows with empty fields.
ClubSettingsTab::ClubSettingsTab(SettingsProvider *settings, ReceiptPrinterProvider *printing, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("clubSettingsTab"));
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the rule below would have no effect.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("ClubSettingsTab { background: #F8FAFC; }"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    m_spinnerPage = new QWidget(m_stack);
    m_spinnerPage->setObjectName(QStringLiteral("settingsSpinner"));
    auto *spinLayout = new QVBoxLayout(m_spinnerPage);
    spinLayout->addWidget(new Spinner(QColor(0x10B981), 32, m_spinnerPage), 0, Qt::AlignCenter);
    // The order of the two addWidget calls on the stack matters: the spinner is page 0 and the
    // scroll area page 1, which onProviderChanged fetches by index.
    m_stack->addWidget(m_spinnerPage);

    auto *scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent because setWidget below hands ownership to the scroll area.
    m_contentPage = new QWidget;
    m_contentPage->setObjectName(QStringLiteral("settingsContent"));
    m_contentPage->setStyleSheet(QStringLiteral("QWidget#settingsContent { background: #F8FAFC; }"));
    scroll->setWidget(m_contentPage);
    m_stack->addWidget(scroll);
    auto *page = new QVBoxLayout(m_contentPage);
    page->setSpacing(20);

    auto *bar = new QFrame(m_contentPage);
    bar->setObjectName(QStringLiteral("settingsBar"));
    bar->setStyleSheet(
        QStringLiteral("QFrame#settingsBar { background: white; border: 1px solid #E2E8F0; border-radius: 14px; }"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(22, 16, 22, 16);
    barLayout->addWidget(text(tr("Club Settings"), 22, QFont::DemiBold, QStringLiteral("#1E293B"), bar));
    page->addWidget(bar);

    // Identity.
    QVBoxLayout *identity = nullptr;
    page->addWidget(section(tr("Club Identity & Authentication"),
                            AppIcons::pixmap(AppIcons::Name::Tune, QColor(0x10B981), 18), &identity, m_contentPage));
    identity->addWidget(text(tr("GENERAL INFORMATION"), 11, QFont::Bold, QStringLiteral("#94A3B8"), m_contentPage));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // The order of this table fixes the indices of m_fields: 0 club name, 1 user name, 2 phone, 3
    // e-mail. The accessors in the header, formTexts and the e-mail check in updateSettings rely
    // on it.
    const struct
    {
        const char *caption;
        const char *name;
        std::function<QPixmap(const QColor &, qreal)> icon;
    } fields[4] = {
        {"CLUB NAME", "clubNameField",
         [](const QColor &c, qreal d) { return AppIcons::pixmap(AppIcons::Name::House, c, 18, d); }},
        {"USERNAME", "usernameField",
         [](const QColor &c, qreal d) { return AppIcons::pixmap(AppIcons::Name::Person, c, 18, d); }},
        {"PHONE", "phoneField",
         [](const QColor &c, qreal d) { return AppIcons::pixmap(AppIcons::Name::Phone, c, 18, d); }},
        {"EMAIL", "emailField",
         [](const QColor &c, qreal d) { return AppIcons::pixmap(AppIcons::Name::Mail, c, 18, d); }},
    };
    for (int i = 0; i < 4; ++i) {
        auto *field = new AppFormField(m_contentPage);
        field->setObjectName(QString::fromLatin1(fields[i].name));
        // Copied out of the table, since the callback below is kept by the field while `fields`
        // ends with the constructor.
        const auto icon = fields[i].icon;
        // The pixel ratio is read on each call and not once here, so an icon drawn later fits the
        // screen the field is on by then.
        field->setLeadingPixmap([field, icon](const QColor &c) { return icon(c, field->devicePixelRatioF()); });
        field->lineEdit()->setMaxLength(255);
        m_fields[i] = field;
        auto *cell = new QVBoxLayout;
        cell->setSpacing(6);
        cell->addWidget(new FieldLabel(tr(fields[i].caption), m_contentPage));
        cell->addWidget(field);
        // Two cells to a row: PHONE, with i = 2, lands in row 1, column 0, and EMAIL, with i = 3,
        // beside it in column 1.
        grid->addLayout(cell, i / 2, i % 2);
    }
    identity->addLayout(grid);
    identity->addWidget(new FieldLabel(tr("ADDRESS"), m_contentPage));
    m_address = new QPlainTextEdit(m_contentPage);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setFixedHeight(84);
    // Tab moves on to the next control, as in the single-line fields, instead of putting a tab
    // character in the address.
    m_address->setTabChangesFocus(true);
    m_address->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #E2E8F0; border-radius: 12px;"
                       " padding: 6px 8px; font-size: 15px; color: #1E293B; }"
                       "QPlainTextEdit:focus { border: 1.5px solid #10B981; }"));
    identity->addWidget(m_address);

    m_logoBlock = new QWidget(m_contentPage);
    auto *logoLayout = new QVBoxLayout(m_logoBlock);
    logoLayout->setContentsMargins(0, 4, 0, 0);
    logoLayout->setSpacing(6);
    logoLayout->addWidget(new FieldLabel(tr("Current Logo"), m_logoBlock));
    m_currentLogo = new QLabel(m_logoBlock);
    m_currentLogo->setObjectName(QStringLiteral("currentLogo"));
    m_currentLogo->setFixedSize(96, 96);
    m_currentLogo->setAlignment(Qt::AlignCenter);
    m_currentLogo->setStyleSheet(
        QStringLiteral("background: #F8FAFC; border: 1px solid #E2E8F0; border-radius: 12px;"));
    logoLayout->addWidget(m_currentLogo);
    // Stays hidden until onProviderChanged sees a profile with a logo path that is not blank.
    m_logoBlock->hide();
    identity->addWidget(m_logoBlock);

    m_logo = new LogoUploadField(m_contentPage);
    identity->addWidget(m_logo);
    m_update = new PrimaryButton(tr("UPDATE SETTINGS"), m_contentPage);
    m_update->setObjectName(QStringLiteral("updateSettingsButton"));
    identity->addWidget(m_update);

    // Security.
    QVBoxLayout *security = nullptr;
    page->addWidget(section(tr("Security"), AppIcons::pixmap(AppIcons::Name::Lock, QColor(0x10B981), 18), &security,
                            m_contentPage));
    // Builds one row of the security card and moves the given button into it. It captures by
    // reference, which holds because it is called only while the constructor runs.
    const auto securityItem = [&](const QString &title, const QString &caption, QPushButton *button) {
        auto *row = new QWidget(m_contentPage);
        row->setObjectName(QStringLiteral("securityItem"));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(title, 14, QFont::DemiBold, QStringLiteral("#1E293B"), row));
        texts->addWidget(text(caption, 13, QFont::Normal, QStringLiteral("#64748B"), row));
        auto *grid = new QGridLayout(row);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addLayout(texts, 0, 0);
        button->setParent(row);
        // Beside the texts on the desktop, under them on the mobile layout.
        auto *watcher = new ResponsiveWatcher(row);
        // Captures copies of the pointers, not references, because it runs again on later layout
        // changes, when the locals of securityItem no longer exist.
        const auto arrange = [grid, texts, button](bool desktop) {
            // Takes the button out of its old cell before it is placed anew. On the first call it
            // is in no cell yet and this does nothing.
            grid->removeWidget(button);
            if (desktop) {
                grid->addWidget(button, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
                button->setMinimumWidth(0);
                button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            } else {
                // On the mobile layout the button takes row 1 across both columns, and the
                // expanding policy lets it fill that width.
                grid->addWidget(button, 1, 0, 1, 2);
                button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            }
            Q_UNUSED(texts);
        };
        // The signal connected next reports changes only, so the first arrangement has to be made
        // by hand.
        arrange(watcher->isDesktop());
        connect(watcher, &ResponsiveWatcher::layoutModeChanged, row, arrange);
        return row;
    };
    m_passwordButton = outlinedButton(tr("Update Password"), QStringLiteral("updatePasswordButton"), m_contentPage);
    m_pinButton = outlinedButton(tr("Update PIN"), QStringLiteral("updatePinButton"), m_contentPage);
    security->addWidget(securityItem(tr("Password"), tr("Update your account password"), m_passwordButton));
    security->addWidget(securityItem(tr("PIN"), tr("Update security PIN"), m_pinButton));
    m_countersButton = outlinedButton(tr("Manage"), QStringLiteral("signedInCountersButton"), m_contentPage);
    security->addWidget(securityItem(tr("Signed-in Counters"),
                                     tr("See the counters signed in to this account and sign one out"),
                                     m_countersButton));

    // The row has its own widget, divider included, so that refreshPinLock can show or hide all of
    // it with one call.
    m_pinLockRow = new QWidget(m_contentPage);
    m_pinLockRow->setObjectName(QStringLiteral("pinLockRow"));
    auto *lockLayout = new QVBoxLayout(m_pinLockRow);
    lockLayout->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame(m_pinLockRow);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #F1F5F9; border: none;"));
    lockLayout->addWidget(divider);
    auto *lockRow = new QHBoxLayout;
    auto *lockTexts = new QVBoxLayout;
    lockTexts->setSpacing(2);
    lockTexts->addWidget(text(tr("Dashboard PIN Lock"), 14, QFont::DemiBold, QStringLiteral("#1E293B"), m_pinLockRow));
    // Left empty here; refreshPinLock, reached from the end of the constructor, sets the wording
    // for on or off.
    m_switchCaption = text(QString(), 13, QFont::Normal, QStringLiteral("#64748B"), m_pinLockRow);
    m_switchCaption->setObjectName(QStringLiteral("pinLockCaption"));
    lockTexts->addWidget(m_switchCaption);
    lockRow->addLayout(lockTexts, 1);
    m_switch = new ToggleSwitch(m_pinLockRow);
    m_switch->setObjectName(QStringLiteral("pinLockSwitch"));
    lockRow->addWidget(m_switch);
    lockLayout->addLayout(lockRow);
    security->addWidget(m_pinLockRow);

    // Receipt printer.
    QVBoxLayout *printer = nullptr;
    page->addWidget(section(tr("Receipt Printer"), AppIcons::pixmap(AppIcons::Name::Printer, QColor(0x10B981), 18),
                            &printer, m_contentPage));
    // The name is looked up when it is asked for, not now. Once a profile has arrived its stored
    // club name is used, so an unsaved edit in the form does not reach the test page; before that
    // the field's text stands in.
    m_printer = new ReceiptPrinterSection(
        printing, [this] { return m_lastProfile ? m_lastProfile->clubName() : m_fields[0]->text(); }, m_contentPage);
    printer->addWidget(m_printer);
    page->addStretch(1);

    auto *watcher = new ResponsiveWatcher(this);
    // Captures only the page layout. Desktop gives 32 px at the sides and 28 above, mobile 14 for
    // both; the bottom stays 24.
    const auto margins = [page](bool desktop) {
        page->setContentsMargins(desktop ? 32 : 14, desktop ? 28 : 14, desktop ? 32 : 14, 24);
    };
    margins(watcher->isDesktop());
    connect(watcher, &ResponsiveWatcher::layoutModeChanged, this, margins);

    connect(m_update, &QAbstractButton::clicked, this, [this] { updateSettings(); });
    connect(m_passwordButton, &QPushButton::clicked, this, [this] { UpdatePasswordDialog::present(this, m_settings); });
    connect(m_pinButton, &QPushButton::clicked, this, [this] { UpdatePinDialog::present(this, m_settings); });
    connect(m_countersButton, &QPushButton::clicked, this,
            [this] { SignedInCountersDialog::present(this, m_settings); });
    // Listens to clicked, not toggled: refreshPinLock calls setChecked, which emits toggled but
    // not clicked, so showing the provider's state does not write it back to the provider.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_settings)
            m_settings->setPinLockEnabled(on);
    });
    if (settings)
        connect(settings, &SettingsProvider::changed, this, &ClubSettingsTab::onProviderChanged);
    // Must stay last, since it touches the fields, the logo block and the switch made above. It is
    // needed because the provider may already hold a club, and no signal would come for that.
    onProviderChanged();
}

void ClubSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events arrive again whenever the tab is brought back to view; the data is asked for on
    // the first one only.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The zero timer lets the show event finish before the requests start. With `this` as context
    // the call is dropped if the tab is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // m_settings is a QPointer and turns null when the provider is deleted, which can happen
        // before the timer fires.
        if (!m_settings)
            return;
        m_settings->fetchUserData();
        m_settings->loadPinLockSetting();
    });
}

bool ClubSettingsTab::isShowingSpinner() const
{
    return m_stack->currentWidget() == m_spinnerPage;
}

// The order is name, user name, phone, e-mail, address. setFormTexts, m_refill and updateSettings
// all use these positions, so a change here has to be made there as well.
QStringList ClubSettingsTab::formTexts() const
{
    return {m_fields[0]->text(), m_fields[1]->text(), m_fields[2]->text(), m_fields[3]->text(),
            m_address->toPlainText()};
}

// Writes only the texts that differ, because setting a text again would reset the cursor and undo
// history of a field being edited. value(i) gives an empty string past the end, so a list that is
// too short clears the remaining fields.
void ClubSettingsTab::setFormTexts(const QStringList &texts)
{
    for (int i = 0; i < 4; ++i)
        if (m_fields[i]->text() != texts.value(i))
            m_fields[i]->setText(texts.value(i));
    if (m_address->toPlainText() != texts.value(4))
        m_address->setPlainText(texts.value(4));
}

void ClubSettingsTab::onProviderChanged()
{
    // Works on a copy of the profile; a provider that is gone counts as having none.
    const std::optional<ClubSettingsModel> club = m_settings ? m_settings->club() : std::nullopt;
    const bool loading = m_settings && m_settings->isLoading();
    // The spinner shows only while loading with nothing to display yet. A reload with a club at
    // hand, or a save in progress, keeps the form in view.
    m_stack->setCurrentWidget(loading && !club && !m_saving ? m_spinnerPage : m_stack->widget(1));
    if (club && club != m_lastProfile) {
        // Remembering the profile makes later signals with an unchanged one skip this block, so a
        // change of the PIN lock, for example, leaves the form alone.
        m_lastProfile = club;
        // The refill gets both the new profile and what the form holds now, and its answer decides
        // what each field shows.
        setFormTexts(m_refill.refill(*club, formTexts()));
        const std::optional<QString> logo = club->logo();
        if (logo && !logo->trimmed().isEmpty()) {
            m_logoBlock->show();
            if (logo != m_logoPath) {
                // Has to be set before loadLogo starts, because that compares its own path with
                // m_logoPath once the image arrives. An unchanged path is not fetched again.
                m_logoPath = logo;
                loadLogo(*logo);
            }
        } else {
            // With no path stored, a fetch still under way drops its image when it returns, and
            // the same logo would be loaded afresh if it came back.
            m_logoPath.reset();
            m_logoBlock->hide();
            m_logoState = QStringLiteral("none");
        }
    }
    // Runs outside the profile check, since the PIN state can change while the profile stays the
    // same.
    refreshPinLock();
}

// Brings the lock row in line with the provider: hidden without a PIN or a provider, otherwise
// showing the provider's value. A click flips the switch by itself first, and setChecked then puts
// it back if the provider holds another value.
void ClubSettingsTab::refreshPinLock()
{
    const bool known = m_settings && m_settings->hasPin();
    m_pinLockRow->setVisible(known);
    const bool on = m_settings && m_settings->pinLockEnabled();
    m_switch->setChecked(on);
    m_switchCaption->setText(on ? tr("PIN required to open Dashboard") : tr("Dashboard opens without PIN"));
}

// Takes the path by value so that the coroutine owns its copy; a reference could point to a string
// that is gone after the co_await.
QCoro::Task<> ClubSettingsTab::loadLogo(QString path)
{
    const QPointer<ClubSettingsTab> self(this);
    // Removes the former picture at once, so that it does not stand in for the new logo while that
    // is being fetched.
    m_currentLogo->setPixmap(QPixmap());
    if (!m_settings)
        co_return;
    const QImage image = co_await m_settings->fetchLogo(path);
    // Ends if the tab is gone or another logo has been asked for meanwhile. If path A is followed
    // by path B, a late answer for A no longer matches m_logoPath and cannot cover B.
    if (!self || m_logoPath != path)
        co_return;
    // A null image is how a failed fetch shows here; the placeholder icon takes the logo's place
    // and the block stays visible.
    if (image.isNull()) {
        m_logoState = QStringLiteral("broken");
        m_currentLogo->setPixmap(AppIcons::pixmap(AppIcons::Name::BrokenImage, QColor(0x94A3B8), 32));
        co_return;
    }
    m_logoState = QStringLiteral("loaded");
    // Scales in device pixels, then marks the pixmap with the ratio. At a ratio of 2 a 400 by 200
    // logo is fitted into 176 by 176, becomes 176 by 88, and is drawn at 88 by 44 inside the 96 px
    // label.
    const qreal dpr = devicePixelRatioF();
    QPixmap pixmap = QPixmap::fromImage(
        image.scaled(QSize(88, 88) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    m_currentLogo->setPixmap(pixmap);
}

QCoro::Task<> ClubSettingsTab::updateSettings()
{
    // m_saving turns away a second call while an update is being sent.
    if (m_saving || !m_settings)
        co_return;
    const QPointer<ClubSettingsTab> self(this);
    // A snapshot taken before the first wait: these same texts are compared, marked as sent and
    // sent, whatever is typed in the meantime.
    const QStringList texts = formTexts();
    // Stays empty unless the e-mail differs from the last profile's, spaces at the ends aside.
    // With no profile yet there is nothing to compare, so no password is asked for.
    std::optional<QString> password;
    // The service guards the account's e-mail address with its password.
    if (m_lastProfile && texts[3].trimmed() != m_lastProfile->email().trimmed()) {
        password = co_await CurrentPasswordDialog::ask(this);
        // No answer from the dialog ends the save here, before the busy state is set, so there is
        // nothing to undo.
        if (!self || !password)
            co_return;
    }
    // Besides blocking a second save, this keeps onProviderChanged from switching to the spinner
    // if the provider reports loading without a club.
    m_saving = true;
    m_update->setBusy(true);
    // Has to be read before markSent, so that a failed update can hand it back through
    // restoreFilled.
    const QStringList filledBefore = m_refill.lastFilled();
    m_refill.markSent(texts);
    // The provider may be deleted while the update runs; the pointer is then null and the generic
    // failure text is used.
    const QPointer<SettingsProvider> settings = m_settings;
    // The call is made before it is awaited: temporaries inside a co_await
    // expression are destroyed twice by this compiler.
    QCoro::Task<bool> update = settings->updateClub(texts[0], texts[1], texts[2], texts[3], texts[4],
                                                    m_logo->pickedFile(), password);
    const bool ok = co_await std::move(update);
    if (!self)
        co_return;
    // Cleared before the onProviderChanged call at the end, which reads it when choosing the page.
    m_saving = false;
    m_update->setBusy(false);
    if (ok) {
        Toast::show(this, tr("Updated successfully"), Toast::Kind::Success, 4000);
    } else {
        // The texts marked as sent were not accepted, so the refill goes back to the state it had
        // before the send. The form keeps what the user typed.
        m_refill.restoreFilled(filledBefore);
        const QString message = settings ? settings->message().value_or(QString()) : QString();
        Toast::show(this, message.isEmpty() ? tr("Update failed") : message, Toast::Kind::Error, 4000);
    }
    // Signals that came during the save saw m_saving set; this pass chooses the page again without
    // it and takes in a profile not yet shown.
    onProviderChanged();
}
