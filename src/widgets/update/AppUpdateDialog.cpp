/*
 * Builds the update dialog in one pass and runs it from opening to deletion. The constructor
 * copies the update's data and lays out badge, title, version pair, optional notes and buttons;
 * its forced flag decides whether the dialog can be dismissed, which title and warning it shows
 * and whether a "Later" button exists. A press on the download button hands the address to a
 * process-wide opener that tests can replace, then closes the dialog unless the update is forced.
 * The static present() wraps this in a coroutine that waits for the close and then disposes of the
 * dialog.
 */
#include "widgets/update/AppUpdateDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "providers/UpdateProvider.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// Returns a reference to one function-local static, so an assignment through it changes the opener
// for dialogs that are already open too. It is created on first use.
AppUpdateDialog::UrlOpener &urlOpener()
{
    static AppUpdateDialog::UrlOpener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}

// Shared label factory. The colour goes through color.name(), which has no alpha part, so a
// translucent colour would come out opaque.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QColor &color, QWidget *parent,
             qreal spacing = 0)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight, spacing));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    // With the default automatic format, a release note containing tags would be rendered as rich
    // text; plain text shows it as written.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Stacks a small caption over its value. `name` is set on the value label, not on the box, so a
// lookup by object name yields the label whose text is the value.
QWidget *labelledValue(const QString &caption, const QString &value, const QString &name, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(text(caption, 10, QFont::Bold, AppColors::mutedSlate, box, 0.8), 0, Qt::AlignHCenter);
    QLabel *v = text(value, 16, QFont::DemiBold, AppColors::darkSlate, box);
    v->setObjectName(name);
    layout->addWidget(v, 0, Qt::AlignHCenter);
    return box;
}

} // namespace

AppUpdateDialog::AppUpdateDialog(QWidget *parent, const AppUpdateInfo &info)
    : AppDialog(parent)
    , m_info(info)
{
    setObjectName(QStringLiteral("appUpdateDialog"));
    setMaxWidth(440);
    setDismissible(!info.forceUpdate);
    const AppColorScheme &c = AppTheme::colors();
    // A missing version becomes an empty string: the subtitle then has no number, and the NEW
    // column shows a dash.
    const QString version = info.version.value_or(QString());

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(0);

    auto *badge = new QLabel(body);
    badge->setObjectName(QStringLiteral("updateIcon"));
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    QColor tint = c.primary;
    tint.setAlphaF(0.12);
    // HexArgb keeps the 12% alpha that plain name() would drop. The 32px radius is half of the
    // 64px badge, which makes it a circle.
    badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 32px;").arg(tint.name(QColor::HexArgb)));
    badge->setPixmap(AppIcons::pixmap(AppIcons::Name::Update, c.primary, 32));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    QLabel *title = text(info.forceUpdate ? tr("Required Update") : tr("Update Available"), 20, QFont::DemiBold,
                         AppColors::darkSlate, body);
    title->setObjectName(QStringLiteral("updateTitle"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    QLabel *subtitle = text(QStringLiteral("Tavrel ") + version, 14, QFont::Normal, c.textSecondary, body);
    subtitle->setObjectName(QStringLiteral("updateSubtitle"));
    layout->addWidget(subtitle, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    // Installed → new, and what is new.
    auto *box = new QFrame(body);
    box->setObjectName(QStringLiteral("updateVersions"));
    // The selector names this one frame because QLabel is itself a QFrame: a bare QFrame rule
    // would draw the border around each label inside. The markers are filled by number, not by
    // position, so the border colour is %1 although %2 stands first.
    box->setStyleSheet(QStringLiteral("QFrame#updateVersions { background-color: %2; border: 1px solid %1;"
                                      " border-radius: 12px; }")
                           .arg(c.border.name(), AppColors::shimmerHighlight.name()));
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 14, 16, 14);
    boxLayout->setSpacing(0);
    auto *versions = new QHBoxLayout;
    versions->setSpacing(12);
    // This column and the NEW column both have stretch 1, so they share the spare width equally
    // and the arrow between them takes just its own size.
    versions->addWidget(labelledValue(tr("INSTALLED"), UpdateProvider::installedVersion(),
                                      QStringLiteral("installedVersion"), box),
                        1);
    auto *arrow = new QLabel(box);
    arrow->setPixmap(AppIcons::pixmap(AppIcons::Name::ArrowRight, AppColors::mutedSlate, 20));
    arrow->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    versions->addWidget(arrow);
    versions->addWidget(
        labelledValue(tr("NEW"), version.isEmpty() ? QStringLiteral("—") : version, QStringLiteral("newVersion"), box),
        1);
    boxLayout->addLayout(versions);

    // Notes made of whitespace alone count as none, which leaves out the divider and heading as
    // well.
    const QString notes = info.releaseNotes.value_or(QString()).trimmed();
    if (!notes.isEmpty()) {
        boxLayout->addSpacing(14);
        auto *line = new QFrame(box);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(c.border.name()));
        boxLayout->addWidget(line);
        boxLayout->addSpacing(12);
        QLabel *heading = text(tr("WHAT'S NEW"), 10, QFont::Bold, AppColors::mutedSlate, box, 0.8);
        heading->setObjectName(QStringLiteral("whatsNewHeading"));
        boxLayout->addWidget(heading);
        boxLayout->addSpacing(6);
        QLabel *notesLabel = text(notes, 13, QFont::Normal, AppColors::bodyGrey, box);
        notesLabel->setObjectName(QStringLiteral("releaseNotes"));
        notesLabel->setWordWrap(true);
        boxLayout->addWidget(notesLabel);
    }
    layout->addWidget(box);

    if (info.forceUpdate) {
        layout->addSpacing(14);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *icon = new QLabel(body);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Warning, c.warning, 16));
        row->addWidget(icon, 0, Qt::AlignTop);
        QLabel *warning = text(tr("This update is required to continue using the app."), 13, QFont::Medium,
                               QColor(0xB45309), body);
        warning->setObjectName(QStringLiteral("requiredWarning"));
        warning->setWordWrap(true);
        row->addWidget(warning, 1);
        layout->addLayout(row);
    }
    setContent(body);

    // For a forced update m_later stays null, so callers of laterButton() must check it.
    if (!info.forceUpdate) {
        m_later = addSecondaryButton(tr("Later"));
        m_later->setObjectName(QStringLiteral("updateLaterButton"));
        connect(m_later, &QAbstractButton::clicked, this, &QDialog::reject);
    }
    m_download = addPrimaryButton(tr("Download Update"));
    m_download->setObjectName(QStringLiteral("downloadUpdateButton"));
    m_download->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::Download, Qt::white, 18)));
    m_download->setIconSize(QSize(18, 18));
    connect(m_download, &QAbstractButton::clicked, this, &AppUpdateDialog::download);
}

void AppUpdateDialog::setUrlOpenerForTesting(UrlOpener opener)
{
    // An empty function restores the system opener. Storing it as it is would make the next
    // download throw std::bad_function_call.
    urlOpener() = opener ? std::move(opener)
                         : UrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

void AppUpdateDialog::download()
{
    // Without an address nothing is opened, yet an optional update still closes below. A failed
    // opening is logged and does not keep the dialog open either.
    if (m_info.downloadUrl) {
        const QUrl url(*m_info.downloadUrl);
        if (!urlOpener()(url))
            qWarning().noquote() << "[UPDATE] Could not open the download address";
    }
    // A forced dialog stays up, so the button can be pressed again if the browser was closed.
    if (!m_info.forceUpdate)
        accept();
}

// `info` is taken by value because the coroutine outlives the call expression: a reference to a
// caller's temporary could dangle after the first suspension.
QCoro::Task<> AppUpdateDialog::present(QWidget *parent, AppUpdateInfo info)
{
    if (!info.available || !parent)
        co_return;
    // The parent owns the dialog and may be destroyed during the wait. The QPointer then turns
    // null, and the check after the wait skips the deletion.
    QPointer<AppUpdateDialog> dialog = new AppUpdateDialog(parent, info);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
