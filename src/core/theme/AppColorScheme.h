#pragma once

#include <QColor>

// The fourteen colour roles every themed element draws from, in one value.
// `light()` and `dark()` are the two schemes of the program; `AppTheme::colors()`
// is the one currently applied. `lerp` blends two schemes role by role.
struct AppColorScheme
{
    QColor primary; // accent green: primary buttons, focus borders, selection, links
    QColor primaryHover; // the accent under the mouse pointer
    QColor background; // page background
    QColor surface; // bars, dialogs, menus
    QColor card; // cards, chips
    QColor textPrimary; // headings and body text
    QColor textSecondary; // labels, captions, inactive icons
    QColor border; // outlines, dividers
    QColor inputFill; // background of input fields
    QColor hint; // placeholder text in inputs
    QColor success;
    QColor error; // errors, destructive actions
    QColor warning; // warnings, pending states
    QColor info; // neutral information

    static AppColorScheme light();
    static AppColorScheme dark();
    // Every role linearly from `from` (t = 0) to `to` (t = 1).
    static AppColorScheme lerp(const AppColorScheme &from, const AppColorScheme &to, qreal t);

    bool operator==(const AppColorScheme &other) const = default;
};

// Fixed colours that screens use by name whatever the scheme.
namespace AppColors {
inline const QColor bodyGrey{0x37, 0x41, 0x51}; // #374151
inline const QColor mutedSlate{0x94, 0xA3, 0xB8}; // #94A3B8
inline const QColor lightLine{0xE8, 0xED, 0xF2}; // #E8EDF2, placeholder boxes
inline const QColor darkPanel{0x0D, 0x13, 0x21}; // #0D1321, monitoring screen
inline const QColor secondaryGreen{0x06, 0x4E, 0x3B}; // #064E3B
inline const QColor indigo{0x63, 0x66, 0xF1}; // #6366F1
inline const QColor errorFill{0xFE, 0xF2, 0xF2}; // #FEF2F2, light error fill
inline const QColor shimmerHighlight{0xF8, 0xFA, 0xFC}; // #F8FAFC, the shimmer's light band
inline const QColor lightDivider{0xE2, 0xE8, 0xF0}; // #E2E8F0, thin list separators
inline const QColor darkSlate{0x1E, 0x29, 0x3B}; // #1E293B, dialog titles, toast fill
} // namespace AppColors
