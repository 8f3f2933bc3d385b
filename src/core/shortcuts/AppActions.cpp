/*
 * Builds the table that leads from a shortcut's intent type to a callable, which logs the key and
 * then runs the matching handler. The handlers are copied into the callables, so the table stays
 * usable after the Handlers object is gone.
 */
#include "core/shortcuts/AppActions.h"

#include <QtDebug>

namespace AppActions {

namespace {
void logKey(const QString &caption, const QString &what)
{
    qDebug().noquote() << QStringLiteral("⌨️ [%1] → %2").arg(caption, what);
}

Action simple(const QString &what, std::function<void()> handler)
{
    return [what, handler](const ShortcutIntent &, const QString &caption) {
        logKey(caption, what);
        // A handler may be left unset: the key is still logged, whereas calling an empty
        // std::function would throw.
        if (handler)
            handler();
    };
}
} // namespace

QHash<ShortcutIntentType, Action> build(const Handlers &h)
{
    using T = ShortcutIntentType;
    QHash<T, Action> actions;
    actions.insert(T::StartGame, simple(QStringLiteral("Start Game"), h.startGame));
    actions.insert(T::EndGame, simple(QStringLiteral("End Game"), h.endGame));
    actions.insert(T::AddProduct, simple(QStringLiteral("Add Product"), h.addProduct));
    actions.insert(T::AddMember, simple(QStringLiteral("Add Member"), h.addMember));
    actions.insert(T::OpenHistory, simple(QStringLiteral("Open History"), h.openHistory));
    actions.insert(T::Sync, simple(QStringLiteral("Sync"), h.sync));
    actions.insert(T::OpenDashboard, simple(QStringLiteral("Dashboard"), h.openDashboard));
    actions.insert(T::NewTable, simple(QStringLiteral("New Table"), h.newTable));
    // A local copy lets the lambda capture the function itself and not depend on `h`, which is
    // only a reference.
    const auto selectPrice = h.selectPrice;
    // simple() drops the intent, but this action needs its index. The index stays zero-based, so
    // CTRL+1 logs "Select Price 0".
    actions.insert(T::SelectPrice, [selectPrice](const ShortcutIntent &intent, const QString &caption) {
        logKey(caption, QStringLiteral("Select Price %1").arg(intent.priceIndex));
        if (selectPrice)
            selectPrice(intent.priceIndex);
    });
    return actions;
}

} // namespace AppActions
