/*
 * Turns a list of loosely typed game maps into a column of framed blocks with a total underneath.
 * The constructor does all the building from the values it is handed; present opens the dialog,
 * waits until it closes and then deletes it. The total is a separate argument and is not compared
 * with the costs shown.
 */
#include "screens/monitoring/SessionHistoryDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/format/MonitoringText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// A QLabel is also a QFrame, so the QFrame rule set on a game block would give the labels inside
// it the same background and border. The label's own sheet takes precedence, which is why it
// resets both.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

// A missing key, a null value and an empty string give the fallback; a number 0 counts as a value
// and gives "0".
QString textOr(const QVariant &value, const QString &fallback)
{
    return value.isValid() && !value.isNull() && !value.toString().isEmpty() ? value.toString() : fallback;
}
} // namespace

SessionHistoryDialog::SessionHistoryDialog(QWidget *parent, const QList<QVariantMap> &games, double total)
    : DarkDialog(parent)
{
    setObjectName(QStringLiteral("sessionHistoryDialog"));
    setTitle(tr("Session Games"));
    setMaxWidth(400);
    setCloseButtonVisible(true);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 6, 0, 20);
    layout->setSpacing(8);
    // With no games this note takes the place of the blocks; the total below is still added.
    if (games.isEmpty()) {
        auto *none = text(tr("No games yet"), 14, QFont::Normal, AppColors::mutedSlate.name(), content);
        none->setObjectName(QStringLiteral("noSessionGames"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
    }
    int index = 0;
    for (const QVariantMap &game : games) {
        auto *block = new QFrame(content);
        // Names count from 0 in list order: sessionGame_0, sessionGame_1 and so on.
        block->setObjectName(QStringLiteral("sessionGame_%1").arg(index++));
        block->setStyleSheet(QStringLiteral("QFrame { background: rgba(255,255,255,0.05); border: 1px solid"
                                            " rgba(255,255,255,0.08); border-radius: 12px; }"));
        auto *v = new QVBoxLayout(block);
        v->setContentsMargins(12, 10, 12, 10);
        v->setSpacing(4);
        auto *top = new QHBoxLayout;
        // The mode is compared with the stored word "Double", not with its translation; any other
        // value, or none, is shown as Single. A map without type and mode therefore reads "-
        // (Single)" in English.
        auto *title = text(textOr(game.value(QStringLiteral("type")), QStringLiteral("-")) + QStringLiteral(" (")
                               + (game.value(QStringLiteral("mode")).toString() == QLatin1String("Double")
                                      ? tr("Double")
                                      : tr("Single"))
                               + QStringLiteral(")"),
                           14, QFont::DemiBold, QStringLiteral("white"), block);
        title->setObjectName(QStringLiteral("gameTitle"));
        top->addWidget(title, 1);
        auto *cost = text(tr("PKR ") + monitoringText::whole(game.value(QStringLiteral("cost")).toDouble()), 14,
                          QFont::Bold, QStringLiteral("#10B981"), block);
        cost->setObjectName(QStringLiteral("gameCost"));
        top->addWidget(cost);
        v->addLayout(top);
        // Each side has its own fallback: a game with the start "18:05" and no end reads "18:05  →
        // --".
        auto *times = text(textOr(game.value(QStringLiteral("start")), QStringLiteral("--")) + QStringLiteral("  →  ")
                               + textOr(game.value(QStringLiteral("end")), QStringLiteral("--")),
                           12, QFont::Normal, AppColors::mutedSlate.name(), block);
        times->setObjectName(QStringLiteral("gameTimes"));
        v->addWidget(times);
        layout->addWidget(block);
    }
    auto *sum = text(tr("Total: PKR ") + monitoringText::whole(total), 16, QFont::Bold, QStringLiteral("#10B981"),
                     content);
    sum->setObjectName(QStringLiteral("sessionTotal"));
    sum->setAlignment(Qt::AlignRight);
    layout->addWidget(sum);
    setContent(content);
}

QCoro::Task<> SessionHistoryDialog::present(QWidget *parent, QList<QVariantMap> games, double total)
{
    // If the parent window is destroyed during the wait it takes the dialog along; the pointer is
    // then null and there is nothing left to delete.
    QPointer<SessionHistoryDialog> dialog = new SessionHistoryDialog(parent, games, total);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
