/*
 * Fills a dark dialog with a fixed three-by-three grid of key names and actions, and shows it from
 * a coroutine. The constructor builds the whole grid once from a static table, which is only text:
 * no key is bound here, so a changed shortcut has to be changed in the table as well. present()
 * owns the dialog's life, from creation through the wait to deletion.
 */
#include "screens/monitoring/ShortcutHelpDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

ShortcutHelpDialog::ShortcutHelpDialog(QWidget *parent)
    : DarkDialog(parent)
{
    setObjectName(QStringLiteral("shortcutHelpDialog"));
    setTitle(tr("⌨  Keyboard Shortcuts"));
    setMaxWidth(500);
    setCloseButtonVisible(true);
    frame()->setStyleSheet(QStringLiteral("QFrame#dialogFrame { background-color: %1; border-radius: 20px;"
                                          " border: 1px solid rgba(255,255,255,0.08); }")
                               .arg(AppColors::darkPanel.name()));

    struct Key
    {
        const char *keys;
        const char *action;
    };
    // QT_TR_NOOP only marks the actions for translation; the tr() in the loop looks them up each
    // time a dialog is built. The key names are shown untranslated.
    static const Key keys[] = {
        {"F1", QT_TR_NOOP("Start Game")},           {"F2", QT_TR_NOOP("End Game")},
        {"CTRL + H", QT_TR_NOOP("History")},        {"CTRL + P", QT_TR_NOOP("Add Product")},
        {"CTRL + M", QT_TR_NOOP("Add Member")},     {"CTRL + S", QT_TR_NOOP("Sync")},
        {"CTRL + D", QT_TR_NOOP("Dashboard")},      {"CTRL + T", QT_TR_NOOP("New Table")},
        {"CTRL + 1-9", QT_TR_NOOP("Select Price")},
    };
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 8, 0, 20);
    grid->setSpacing(10);
    // The bound must match the number of entries in keys. Entry 5 lands in row 5 / 3 = 1, column 5
    // % 3 = 2.
    for (int i = 0; i < 9; ++i) {
        auto *cell = new QFrame(content);
        // The name ties the style to this one frame. QLabel is a QFrame too, so a plain QFrame
        // rule would also put the border round both labels.
        cell->setObjectName(QStringLiteral("shortcutCell_%1").arg(i));
        cell->setStyleSheet(QStringLiteral("QFrame#shortcutCell_%1 { background: rgba(255,255,255,0.04);"
                                           " border: 1px solid rgba(255,255,255,0.07); border-radius: 12px; }")
                                .arg(i));
        auto *v = new QVBoxLayout(cell);
        v->setContentsMargins(8, 12, 8, 12);
        v->setSpacing(8);
        auto *key = new QLabel(QString::fromUtf8(keys[i].keys), cell);
        key->setFont(AppTextStyles::font(12, QFont::Bold));
        key->setStyleSheet(QStringLiteral("color: #10B981; background: rgba(16,185,129,0.14);"
                                          " border: 1px solid rgba(16,185,129,0.5); border-radius: 7px;"
                                          " padding: 4px 8px;"));
        v->addWidget(key, 0, Qt::AlignHCenter);
        auto *action = new QLabel(tr(keys[i].action), cell);
        action->setFont(AppTextStyles::font(12, QFont::Medium));
        action->setStyleSheet(QStringLiteral("color: #CBD5E1; background: transparent; border: none;"));
        action->setAlignment(Qt::AlignCenter);
        v->addWidget(action);
        grid->addWidget(cell, i / 3, i % 3);
    }
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    setContent(content);
}

void ShortcutHelpDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackdrop(p, 153); // black at 60 %
}

QCoro::Task<> ShortcutHelpDialog::present(QWidget *parent)
{
    // The dialog can be destroyed during the wait, for instance along with its parent; the
    // QPointer is then null and there is nothing left to delete.
    QPointer<ShortcutHelpDialog> dialog = new ShortcutHelpDialog(parent);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
