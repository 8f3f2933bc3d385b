#pragma once

#include <QString>

#include <optional>

// How many play at the table. A game's rate is the price-list cost times the
// mode's multiplier; games store the mode as its shown text.
enum class PlayerMode { single, double_ };

inline QString toText(PlayerMode mode)
{
    return mode == PlayerMode::double_ ? QStringLiteral("Double") : QStringLiteral("Single");
}

// Reads a stored mode ("Single" or "Double"); none for anything else.
inline std::optional<PlayerMode> playerModeFromText(const QString &text)
{
    if (text == QLatin1String("Single"))
        return PlayerMode::single;
    if (text == QLatin1String("Double"))
        return PlayerMode::double_;
    return std::nullopt;
}

inline int costMultiplier(PlayerMode mode)
{
    return mode == PlayerMode::double_ ? 2 : 1;
}
