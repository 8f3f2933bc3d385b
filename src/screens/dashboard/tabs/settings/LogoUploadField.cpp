/*
 * Lets the user pick a logo file, checks it and shows it as a thumbnail; the file is only
 * remembered here, and the owner reads it with pickedFile when saving. A click runs pickImage,
 * which awaits the chooser returned by picker() and passes the path to setPickedFile, where
 * LogoCheck accepts or refuses it. The look depends on m_picked and m_picking, so each change of
 * either is followed by refresh.
 */
#include "screens/dashboard/tabs/settings/LogoUploadField.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/settings/SettingsRules.h"
#include "widgets/Toast.h"
#include "widgets/Spinner.h"
#include "widgets/records/FieldLabel.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shows the file dialog and resumes when it closes. The result is empty when the user cancels or
// the dialog no longer exists.
QCoro::Task<std::optional<QString>> platformPicker(QWidget *parent)
{
    // Opened without a nested event loop; the answer comes with finished().
    QPointer<QFileDialog> dialog = new QFileDialog(parent, QObject::tr("Choose the club logo"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QObject::tr("Images (*.png *.jpg *.jpeg *.webp)"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    std::optional<QString> path;
    // The dialog is a child of `parent` and can be deleted along with it, in which case the
    // QPointer is null.
    if (dialog) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            path = dialog->selectedFiles().first();
        // Deletion is put off to the event loop, since this code may be running from within the
        // dialog's own finished() signal.
        dialog->deleteLater();
    }
    co_return path;
}

// One chooser shared by all fields of the process. Being a local static, it is set up on first use
// and does not depend on the order in which globals are initialised.
LogoUploadField::Picker &picker()
{
    static LogoUploadField::Picker current = platformPicker;
    return current;
}

} // namespace

void LogoUploadField::setPickerForTesting(Picker p)
{
    // An empty Picker brings the platform dialog back, so a test can undo its own replacement.
    picker() = p ? std::move(p) : Picker(platformPicker);
}

// Members are initialised in the order the header declares them. m_thumb must come before
// m_spinner, and m_pickedRow before the tick, the name and the remove button, because these take
// them as parents.
LogoUploadField::LogoUploadField(QWidget *parent)
    : QWidget(parent)
    , m_thumb(new QToolButton(this))
    , m_spinner(new Spinner(QColor(0x10B981), 22, m_thumb))
    , m_choose(new QPushButton(this))
    , m_hint(new QLabel(this))
    , m_pickedRow(new QWidget(this))
    , m_tick(new QLabel(m_pickedRow))
    , m_fileName(new QLabel(m_pickedRow))
    , m_remove(new QToolButton(m_pickedRow))
    , m_error(new QLabel(this))
{
    setObjectName(QStringLiteral("logoUploadField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new FieldLabel(tr("CLUB IDENTITY LOGO"), this));

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    m_thumb->setObjectName(QStringLiteral("logoThumbnail"));
    m_thumb->setFixedSize(64, 64);
    m_thumb->setIconSize(QSize(60, 60));
    m_thumb->setCursor(Qt::PointingHandCursor);
    m_thumb->setStyleSheet(
        QStringLiteral("QToolButton { background: #F8FAFC; border: 1px dashed #CBD5E1; border-radius: 12px; }"));
    // Centres the spinner on the thumbnail by hand, as no layout holds it: (64 - 22) / 2 = 21.
    m_spinner->move(21, 21);
    m_spinner->hide();
    row->addWidget(m_thumb);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_choose->setObjectName(QStringLiteral("chooseLogoButton"));
    m_choose->setCursor(Qt::PointingHandCursor);
    m_choose->setFixedHeight(36);
    m_choose->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid #E2E8F0; border-radius: 10px;"
                       " padding: 0 14px; font-size: 13px; font-weight: 600; color: #1E293B; }"
                       "QPushButton:hover { background: #F1F5F9; }"));
    column->addWidget(m_choose, 0, Qt::AlignLeft);
    m_hint->setObjectName(QStringLiteral("logoHint"));
    m_hint->setText(tr("PNG, JPG accepted · max 2 MB"));
    m_hint->setFont(AppTextStyles::font(12));
    m_hint->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    column->addWidget(m_hint);
    auto *picked = new QHBoxLayout(m_pickedRow);
    picked->setContentsMargins(0, 0, 0, 0);
    picked->setSpacing(6);
    m_tick->setPixmap(AppIcons::pixmap(AppIcons::Name::Check, QColor(0x10B981), 14));
    m_fileName->setObjectName(QStringLiteral("logoFileName"));
    m_fileName->setFont(AppTextStyles::font(12, QFont::Medium));
    m_fileName->setStyleSheet(QStringLiteral("color: #047857;"));
    m_fileName->setMaximumWidth(260);
    m_remove->setObjectName(QStringLiteral("removeLogoButton"));
    m_remove->setIcon(AppIcons::icon(AppIcons::Name::Close, QColor(0x94A3B8), 14));
    m_remove->setToolTip(tr("Remove"));
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    picked->addWidget(m_tick);
    picked->addWidget(m_fileName);
    picked->addWidget(m_remove);
    picked->addStretch(1);
    column->addWidget(m_pickedRow);
    row->addLayout(column, 1);
    layout->addLayout(row);

    m_error->setObjectName(QStringLiteral("logoError"));
    m_error->setFont(AppTextStyles::font(12));
    m_error->setStyleSheet(QStringLiteral("color: #EF4444;"));
    m_error->setWordWrap(true);
    m_error->hide();
    layout->addWidget(m_error);

    connect(m_thumb, &QToolButton::clicked, this, [this] { pickImage(); });
    connect(m_choose, &QPushButton::clicked, this, [this] { pickImage(); });
    connect(m_remove, &QToolButton::clicked, this, &LogoUploadField::clear);
    refresh();
}

// isVisibleTo tells whether the label would show if this field did, so the reason can be read even
// while the settings page itself is not on screen.
QString LogoUploadField::errorText() const
{
    return m_error->isVisibleTo(const_cast<LogoUploadField *>(this)) ? m_error->text() : QString();
}

// Drops the error along with the file, so a refusal from an earlier try does not stay under an
// empty picker.
void LogoUploadField::clear()
{
    m_picked.reset();
    m_error->hide();
    refresh();
}

bool LogoUploadField::setPickedFile(const QString &path)
{
    // A refused file leaves m_picked as it was: an earlier good choice stays picked, with the
    // reason for the refusal shown below it.
    if (const std::optional<QString> problem = LogoCheck::problem(path)) {
        m_error->setText(*problem);
        m_error->show();
        refresh();
        return false;
    }
    m_error->hide();
    m_picked = path;
    refresh();
    return true;
}

// Rebuilds the whole look from m_picked and m_picking and changes neither, so it can be called at
// any time and repeatedly.
void LogoUploadField::refresh()
{
    // Both ways to open the chooser are off while one is open, and the spinner takes the place of
    // the icon, which is emptied further down.
    m_thumb->setEnabled(!m_picking);
    m_choose->setEnabled(!m_picking);
    m_spinner->setVisible(m_picking);
    if (m_picked) {
        QImageReader reader(*m_picked);
        // Has to be set before read(), so that the picture comes out of the reader already at
        // thumbnail size.
        reader.setScaledSize(QSize(60, 60));
        const QImage image = reader.read();
        // The file is read again here, after its check, and may have been moved or deleted since;
        // the generic icon then stands in, at its smaller size.
        m_thumb->setIcon(image.isNull() ? AppIcons::icon(AppIcons::Name::Image, QColor(0x94A3B8), 26)
                                        : QIcon(QPixmap::fromImage(image)));
        m_thumb->setIconSize(image.isNull() ? QSize(26, 26) : QSize(60, 60));
        m_choose->setText(tr("Change Image"));
        m_choose->setIcon(AppIcons::icon(AppIcons::Name::Swap, QColor(0x1E293B), 16));
        const QString name = QFileInfo(*m_picked).fileName();
        // Shortened in the middle, which keeps the start of the name and its extension. The 250 px
        // stay under the label's maximum of 260, and the tooltip holds the full name.
        m_fileName->setText(m_fileName->fontMetrics().elidedText(name, Qt::ElideMiddle, 250));
        m_fileName->setToolTip(name);
    } else {
        m_thumb->setIcon(AppIcons::icon(AppIcons::Name::Image, QColor(0x94A3B8), 26));
        m_thumb->setIconSize(QSize(26, 26));
        m_choose->setText(tr("Choose File"));
        m_choose->setIcon(AppIcons::icon(AppIcons::Name::Upload, QColor(0x1E293B), 16));
    }
    if (m_picking)
        m_thumb->setIcon(QIcon());
    m_hint->setVisible(!m_picked);
    m_pickedRow->setVisible(m_picked.has_value());
}

// Opens the chooser and applies its answer. No path means the user cancelled, and an earlier pick
// or error message then stays as it is.
QCoro::Task<> LogoUploadField::pickImage()
{
    if (m_picking)
        co_return;
    m_picking = true;
    refresh();
    const QPointer<LogoUploadField> self(this);
    std::optional<QString> path;
    std::optional<QString> failure;
    // Covers both the making of the task and the wait for it. The handlers only note the text; it
    // is shown later, once the field is known to exist still.
    try {
        // The task sits in a named local before it is awaited, for the reason given in
        // ClubSettingsTab::updateSettings.
        QCoro::Task<std::optional<QString>> picking = picker()(window());
        path = co_await std::move(picking);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = tr("unknown error");
    }
    if (!self)
        co_return;
    // Reached after success, cancel and failure alike; otherwise the buttons would stay disabled.
    m_picking = false;
    refresh();
    if (failure) {
        Toast::show(this, tr("Could not open gallery: ") + *failure, Toast::Kind::Error);
        co_return;
    }
    if (path)
        setPickedFile(*path);
}
