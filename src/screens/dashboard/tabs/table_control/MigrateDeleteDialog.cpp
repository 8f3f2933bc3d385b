/*
 * Asks which table should take over the games of a table about to be deleted; it only returns the
 * choice and moves or deletes nothing itself. The constructor makes one checkable chip per
 * candidate and puts them in an exclusive button group, with the position in m_others as the
 * button id. That id is the only link between a chip and its table: chosen() turns the group's
 * checked id back into a table. ask() opens the dialog, waits, and reads chosen() before the
 * dialog is disposed of.
 */
#include "screens/dashboard/tabs/table_control/MigrateDeleteDialog.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Makes a wrapping label in the app font. The transparent background and missing border are set
// explicitly so that a label inside a styled frame doesn't pick up a box of its own.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    label->setWordWrap(true);
    return label;
}

} // namespace

MigrateDeleteDialog::MigrateDeleteDialog(QWidget *parent, QList<TableModel> otherTables, TableModel deleting)
    : AppDialog(parent)
    , m_others(std::move(otherTables))
    , m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("migrateDeleteDialog"));
    setTitle(tr("Migrate Data Before Deleting"));
    setSubtitle(tr("Deleting \"%1\"").arg(deleting.tableName()));
    setCloseButtonVisible(true);
    setMaxWidth(420);
    setDismissible(false);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);

    auto *badge = new QLabel(body);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppIcons::pixmap(AppIcons::Name::Swap, QColor(0xD97706), 22));
    badge->setStyleSheet(QStringLiteral("background: #FEF3C7; border-radius: 12px;"));
    layout->addWidget(badge, 0, Qt::AlignLeft);

    auto *note = new QFrame(body);
    note->setObjectName(QStringLiteral("migrateNote"));
    // The object name in the selector keeps this border and background on the note itself; a bare
    // QFrame rule would also match the labels inside it, since QLabel is a QFrame.
    note->setStyleSheet(QStringLiteral("QFrame#migrateNote { background: #FFFBEB; border: 1px solid #FDE68A;"
                                       " border-radius: 10px; }"));
    auto *noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(12, 10, 12, 10);
    noteLayout->setSpacing(8);
    auto *info = new QLabel(note);
    info->setPixmap(AppIcons::pixmap(AppIcons::Name::Info, QColor(0xD97706), 16));
    info->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    noteLayout->addWidget(info, 0, Qt::AlignTop);
    auto *noteText = text(tr("This table has game history records. Select a target table below — all session data "
                             "will be moved to it before deletion."),
                          13, QFont::Normal, QStringLiteral("#92400E"), note);
    noteText->setObjectName(QStringLiteral("migrateNoteText"));
    noteLayout->addWidget(noteText, 1);
    layout->addWidget(note);

    layout->addWidget(text(tr("Select target table"), 13, QFont::DemiBold, QStringLiteral("#1E293B"), body));
    auto *chipsBox = new QWidget(body);
    auto *chips = new QVBoxLayout(chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // Exclusive means that checking one chip unchecks the previous one, and that clicking the
    // checked chip again leaves it checked. Once a target is picked, the operator can change it
    // but not clear it.
    m_group->setExclusive(true);
    for (qsizetype i = 0; i < m_others.size(); ++i) {
        auto *chip = new QPushButton(m_others[i].tableName(), chipsBox);
        chip->setObjectName(QStringLiteral("targetChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(42);
        chip->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::TableTop, QColor(0x64748B), 16)));
        chip->setStyleSheet(QStringLiteral(
            "QPushButton { text-align: left; padding: 0 12px; background: white; border: 1px solid #E2E8F0;"
            " border-radius: 10px; color: #1E293B; font-size: 14px; }"
            "QPushButton:hover { background: #F8FAFC; }"
            "QPushButton:checked { background: #ECFDF5; border: 1.5px solid #10B981; color: #047857;"
            " font-weight: 600; }"));
        // The id is the index into m_others, so the third chip has id 2 and stands for
        // m_others[2]. The list must keep its order and size after this loop, or chosen() would
        // return another table.
        m_group->addButton(chip, int(i));
        chips->addWidget(chip);
    }
    layout->addWidget(chipsBox);
    setContent(body);

    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_migrate = addPrimaryButton(tr("Migrate & Delete"));
    m_migrate->setObjectName(QStringLiteral("migrateButton"));
    m_migrate->setColor(QColor(0xEF4444));
    // No chip is checked at the start. With an empty list of other tables there is nothing to
    // check, so the button stays disabled and cancelling or closing is the way out.
    m_migrate->setEnabled(false);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_migrate, &QAbstractButton::clicked, this, [this] {
        if (chosen())
            accept();
    });
    // Switching from one chip to another fires this twice, with on false for the old chip and true
    // for the new one. Each call restores or sets the icon of its own chip, while the button
    // follows the group's checked id, so the old chip's signal doesn't disable it.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        auto *chip = m_group->button(id);
        chip->setIcon(on ? AppIcons::icon(AppIcons::Name::Check, QColor(0x10B981), 16)
                         : QIcon(AppIcons::pixmap(AppIcons::Name::TableTop, QColor(0x64748B), 16)));
        m_migrate->setEnabled(m_group->checkedId() >= 0);
    });
}

QList<QAbstractButton *> MigrateDeleteDialog::chips() const
{
    return m_group->buttons();
}

// checkedId() is -1 while no chip is checked, which gives an empty result; the upper bound keeps
// the index inside the list.
std::optional<TableModel> MigrateDeleteDialog::chosen() const
{
    const int id = m_group->checkedId();
    if (id < 0 || id >= m_others.size())
        return std::nullopt;
    return m_others[id];
}

QCoro::Task<std::optional<TableModel>> MigrateDeleteDialog::ask(QWidget *parent, QList<TableModel> otherTables,
                                                                TableModel deleting)
{
    QPointer<MigrateDeleteDialog> dialog = new MigrateDeleteDialog(parent, std::move(otherTables), std::move(deleting));
    // The dialog can be destroyed along with its parent during this wait, hence the QPointer and
    // the test after it. In that case the answer is empty, just as for a cancel.
    const int result = co_await dialog->openAndWait();
    std::optional<TableModel> target;
    if (dialog) {
        // A chip may be checked when the operator cancels, so the choice counts only if the dialog
        // was accepted.
        if (result == QDialog::Accepted)
            target = dialog->chosen();
        dialog->deleteLater();
    }
    co_return target;
}
