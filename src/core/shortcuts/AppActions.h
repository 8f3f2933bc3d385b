#pragma once

#include "core/shortcuts/AppShortcuts.h"

#include <QHash>

#include <functional>

// The actions behind the monitoring screen's keys: each writes its line to the
// debug log ("⌨️ [F1] → Start Game") and then calls the screen's handler.
namespace AppActions {

struct Handlers
{
    std::function<void()> addMember;
    std::function<void()> addProduct;
    std::function<void()> endGame;
    std::function<void()> newTable;
    std::function<void()> openDashboard;
    std::function<void()> openHistory;
    std::function<void(int priceIndex)> selectPrice;
    std::function<void()> startGame;
    std::function<void()> sync;
};

using Action = std::function<void(const ShortcutIntent &intent, const QString &keyCaption)>;

QHash<ShortcutIntentType, Action> build(const Handlers &handlers);

} // namespace AppActions
