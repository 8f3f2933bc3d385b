/*
 * Defines the light and dark palettes and blends two palettes colour by colour. The dark palette
 * starts as a copy of the light one, while lerp() fills a fresh scheme, so a colour added to the
 * scheme needs its own line there or the blend leaves it at its default.
 */
#include "core/theme/AppColorScheme.h"

namespace {

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // Each channel, alpha included, moves linearly: from 0.2 to 0.6 at t = 0.25 gives 0.3. Nothing
    // clamps t, so it is expected to lie between 0 and 1.
    const auto ch = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(ch(a.redF(), b.redF()), ch(a.greenF(), b.greenF()), ch(a.blueF(), b.blueF()),
                            ch(a.alphaF(), b.alphaF()));
}

} // namespace

AppColorScheme AppColorScheme::light()
{
    AppColorScheme s;
    // A colour given as a plain RGB number is opaque, because this QColor constructor ignores the
    // alpha byte.
    s.primary = QColor(0x10B981);
    s.primaryHover = QColor(0x0EA572);
    s.background = QColor(0xF8FAFC);
    s.surface = QColor(Qt::white);
    s.card = QColor(Qt::white);
    s.textPrimary = QColor(0x1E293B);
    s.textSecondary = QColor(0x64748B);
    s.border = QColor(0xE2E8F0);
    s.inputFill = QColor(Qt::white);
    s.hint = QColor(0xCBD5E1);
    s.success = QColor(0x10B981);
    s.error = QColor(0xEF4444);
    s.warning = QColor(0xF59E0B);
    s.info = QColor(0x3B82F6);
    return s;
}

AppColorScheme AppColorScheme::dark()
{
    // The primary, hover, success, error, warning and info colours are not replaced below, so
    // changing one in light() changes the dark palette too.
    AppColorScheme s = light();
    s.background = QColor(0x0B0F1A);
    s.surface = QColor(0x131929);
    s.card = QColor(0x1A2235);
    s.textPrimary = QColor(0xF1F5F9);
    s.textSecondary = QColor(0x94A3B8);
    s.border = QColor(0x2D3748);
    s.inputFill = QColor(0x1E293B);
    s.hint = QColor(0x475569);
    return s;
}

AppColorScheme AppColorScheme::lerp(const AppColorScheme &from, const AppColorScheme &to, qreal t)
{
    AppColorScheme s;
    s.primary = mix(from.primary, to.primary, t);
    s.primaryHover = mix(from.primaryHover, to.primaryHover, t);
    s.background = mix(from.background, to.background, t);
    s.surface = mix(from.surface, to.surface, t);
    s.card = mix(from.card, to.card, t);
    s.textPrimary = mix(from.textPrimary, to.textPrimary, t);
    s.textSecondary = mix(from.textSecondary, to.textSecondary, t);
    s.border = mix(from.border, to.border, t);
    s.inputFill = mix(from.inputFill, to.inputFill, t);
    s.hint = mix(from.hint, to.hint, t);
    s.success = mix(from.success, to.success, t);
    s.error = mix(from.error, to.error, t);
    s.warning = mix(from.warning, to.warning, t);
    s.info = mix(from.info, to.info, t);
    return s;
}
