#pragma once

#include <QKeySequence>
#include <QList>

// What a key of the monitoring screen asks for.
enum class ShortcutIntentType {
    StartGame,
    EndGame,
    AddProduct,
    AddMember,
    OpenHistory,
    Sync,
    OpenDashboard,
    NewTable,
    SelectPrice,
};

struct ShortcutIntent
{
    ShortcutIntentType type;
    int priceIndex = -1; // SelectPrice only: 0 … 8

    bool operator==(const ShortcutIntent &) const = default;
};

// The key map of the monitoring screen's desktop layout.
namespace AppShortcuts {

struct Binding
{
    QKeySequence keys;
    ShortcutIntent intent;
    QString caption; // as the debug log names the keys: "F1", "CTRL+P"
};

QList<Binding> getShortcuts();

} // namespace AppShortcuts
