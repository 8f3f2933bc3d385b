/*
 * Lists the key bindings, each pairing a key sequence with an intent and the caption used for
 * logging. Bindings written out by hand leave the price index at -1; the loop adds the price keys.
 */
#include "core/shortcuts/AppShortcuts.h"

namespace AppShortcuts {

QList<Binding> getShortcuts()
{
    using T = ShortcutIntentType;
    QList<Binding> map = {
        {QKeySequence(Qt::Key_F1), {T::StartGame}, QStringLiteral("F1")},
        {QKeySequence(Qt::Key_F2), {T::EndGame}, QStringLiteral("F2")},
        {QKeySequence(Qt::CTRL | Qt::Key_P), {T::AddProduct}, QStringLiteral("CTRL+P")},
        {QKeySequence(Qt::CTRL | Qt::Key_M), {T::AddMember}, QStringLiteral("CTRL+M")},
        {QKeySequence(Qt::CTRL | Qt::Key_H), {T::OpenHistory}, QStringLiteral("CTRL+H")},
        {QKeySequence(Qt::CTRL | Qt::Key_S), {T::Sync}, QStringLiteral("CTRL+S")},
        {QKeySequence(Qt::CTRL | Qt::Key_D), {T::OpenDashboard}, QStringLiteral("CTRL+D")},
        {QKeySequence(Qt::CTRL | Qt::Key_T), {T::NewTable}, QStringLiteral("CTRL+T")},
    };
    // Qt's digit key codes are consecutive, so Key_0 + 3 is Key_3. CTRL+3 therefore asks for price
    // index 2, and CTRL+0 stays unbound.
    for (int digit = 1; digit <= 9; ++digit)
        map.append({QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)),
                    {T::SelectPrice, digit - 1},
                    QStringLiteral("CTRL+%1").arg(digit)});
    return map;
}

} // namespace AppShortcuts
