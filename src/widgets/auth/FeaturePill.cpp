/*
 * Turns a tone into a set of ink, fill and outline colours, then lays out an icon and a one-line
 * label inside a frame styled with them. Everything is settled in the constructor, so a different
 * tone or text means a new pill.
 */
#include "widgets/auth/FeaturePill.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/auth/AuthStyle.h"

#include <QHBoxLayout>
#include <QLabel>

FeaturePill::FeaturePill(const QString &text, std::optional<AppIcons::Name> icon, Tone tone, QWidget *parent)
    : QFrame(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("featurePill"));
    const bool onBrand = tone == Tone::OnBrand;
    const int height = onBrand ? 38 : 34;
    // These three start as the OnBrand colours; the branches below replace them for the other two
    // tones.
    QColor ink = Qt::white;
    QString fill = QStringLiteral("rgba(255, 255, 255, 36)");
    QString line = QStringLiteral("rgba(255, 255, 255, 70)");
    if (tone == Tone::OnLight) {
        ink = QColor(0x06, 0x5F, 0x46);
        fill = QStringLiteral("#ECFDF5");
        line = QStringLiteral("#A7F3D0");
    } else if (tone == Tone::OnDark) {
        ink = QColor(0x6E, 0xE7, 0xB7);
        fill = QStringLiteral("rgba(16, 185, 129, 28)");
        line = QStringLiteral("rgba(16, 185, 129, 90)");
    }
    // The height must be fixed, since the corner radius is half of it: 38 gives 19 and 34 gives
    // 17, which makes the ends round.
    setFixedHeight(height);
    setStyleSheet(QStringLiteral("QFrame#featurePill { background-color: %1; border: 1px solid %2;"
                                 " border-radius: %3px; }")
                      .arg(fill, line)
                      .arg(height / 2));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(onBrand ? 16 : 14, 0, onBrand ? 18 : 14, 0);
    row->setSpacing(8);
    if (icon)
        row->addWidget(AuthStyle::icon(*icon, ink, 16, this));
    auto *label = AuthStyle::label(text, AppTextStyles::font(onBrand ? 14 : 13, QFont::Medium), ink, this,
                                   Qt::AlignLeft | Qt::AlignVCenter, false);
    label->setObjectName(QStringLiteral("pillText"));
    row->addWidget(label);
    // Maximum stops the pill from growing beyond its content when the surrounding layout has room
    // to spare.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
