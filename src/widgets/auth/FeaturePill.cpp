#include "widgets/auth/FeaturePill.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/auth/AuthStyle.h"

#include <QHBoxLayout>
#include <QLabel>

FeaturePill::FeaturePill(const QString &text, std::optional<AuthIcons::Name> icon, Tone tone, QWidget *parent)
    : QFrame(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("featurePill"));
    const bool onBrand = tone == Tone::OnBrand;
    const QColor ink = onBrand ? QColor(Qt::white) : QColor(0x06, 0x5F, 0x46);
    setStyleSheet(onBrand ? QStringLiteral("QFrame#featurePill { background-color: rgba(255, 255, 255, 36);"
                                           " border: 1px solid rgba(255, 255, 255, 70); border-radius: 19px; }")
                          : QStringLiteral("QFrame#featurePill { background-color: #ECFDF5;"
                                           " border: 1px solid #A7F3D0; border-radius: 17px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(onBrand ? 16 : 14, onBrand ? 9 : 7, onBrand ? 18 : 14, onBrand ? 9 : 7);
    row->setSpacing(8);
    if (icon)
        row->addWidget(AuthStyle::icon(*icon, ink, 16, this));
    auto *label = AuthStyle::label(text, AppTextStyles::font(onBrand ? 14 : 13, QFont::Medium), ink, this,
                                   Qt::AlignLeft | Qt::AlignVCenter, false);
    label->setObjectName(QStringLiteral("pillText"));
    row->addWidget(label);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
