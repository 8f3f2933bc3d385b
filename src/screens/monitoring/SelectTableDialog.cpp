/*
 * Builds a dialog with one button per table id and returns the id that was clicked. A click runs
 * choose, which stores the id and accepts the dialog; that ends the wait in the first pick, which
 * reads the id and disposes of the dialog. The second pick wraps the first and hands the result to
 * a callback. The provider is read once, in the constructor, so names stay as they were when the
 * dialog was built.
 */
#include "screens/monitoring/SelectTableDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "providers/TableProvider.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/AppIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SelectTableDialog::SelectTableDialog(QWidget *parent, TableProvider *tables, const QString &title,
                                     const QString &subtitle, const QList<qint64> &tableIds)
    : DarkDialog(parent)
{
    setObjectName(QStringLiteral("selectTableDialog"));
    setTitle(title);
    setSubtitle(subtitle);
    setMaxWidth(380);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 6, 0, 16);
    layout->setSpacing(6);
    // Without a provider this list is empty and a tile keeps its fallback name, such as "Table 7"
    // for id 7. An id the provider does not list is named the same way.
    const QList<TableModel> all = tables ? tables->tables() : QList<TableModel>();
    for (qint64 id : tableIds) {
        QString name = tr("Table %1").arg(id);
        for (const TableModel &t : all)
            if (t.id() == id)
                name = t.tableName();
        auto *tile = new QPushButton(name, content);
        tile->setObjectName(QStringLiteral("tableTile_%1").arg(id));
        tile->setCursor(Qt::PointingHandCursor);
        tile->setFont(AppTextStyles::font(14, QFont::DemiBold));
        tile->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::TableTop, QColor(0x10B981), 18)));
        // Keeps the icon and name on the left and the arrow on the right, even in a right-to-left
        // interface.
        tile->setLayoutDirection(Qt::LeftToRight);
        tile->setStyleSheet(QStringLiteral(
            "QPushButton { min-height: 0px; font-size: 14px; font-weight: 600; color: white; text-align: left; padding: 12px 14px; background: rgba(255,255,255,0.05);"
            " border: 1px solid rgba(255,255,255,0.08); border-radius: 12px; }"
            "QPushButton:hover { background: rgba(16,185,129,0.25); border: 1px solid #10B981; }"));
        auto *arrow = new QLabel(tile);
        arrow->setPixmap(AppIcons::pixmap(AppIcons::Name::ArrowRight, AppColors::mutedSlate, 16));
        // Lets clicks on the arrow go straight to the button beneath it.
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 14, 0);
        tileLayout->addStretch(1);
        tileLayout->addWidget(arrow);
        connect(tile, &QPushButton::clicked, this, [this, id] { choose(id); });
        layout->addWidget(tile);
    }
    setContent(content);
    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
}

void SelectTableDialog::choose(qint64 tableId)
{
    // Stored before accept(), so that the id is there when the waiting coroutine goes on.
    m_chosen = tableId;
    accept();
}

QCoro::Task<std::optional<qint64>> SelectTableDialog::pick(QWidget *parent, TableProvider *tables, QString title,
                                                           QString subtitle, QList<qint64> tableIds)
{
    // The dialog may be destroyed along with its parent during the wait. The QPointer is then null
    // and the result is "nothing chosen".
    QPointer<SelectTableDialog> dialog = new SelectTableDialog(parent, tables, title, subtitle, tableIds);
    const int result = co_await dialog->openAndWait();
    if (!dialog)
        co_return std::nullopt;
    const auto chosen = result == QDialog::Accepted ? dialog->chosen() : std::nullopt;
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<> SelectTableDialog::pick(QWidget *parent, TableProvider *tables, QString title, QString subtitle,
                                      QList<qint64> tableIds, std::function<void(qint64)> onSelect)
{
    // onSelect is taken by value because it is used after this wait, when the caller's own copy
    // may be gone. It is skipped if nothing was chosen or the function is empty.
    const auto chosen = co_await pick(parent, tables, title, subtitle, tableIds);
    if (chosen && onSelect)
        onSelect(*chosen);
}
