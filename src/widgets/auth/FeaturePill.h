#pragma once

#include "widgets/AppIcons.h"

#include <QFrame>

#include <optional>

// A rounded chip with an optional icon and a short text: white on the green
// brand panels, green on a light or a dark page.
class FeaturePill : public QFrame
{
    Q_OBJECT
public:
    enum class Tone { OnBrand, OnLight, OnDark };

    FeaturePill(const QString &text, std::optional<AppIcons::Name> icon, Tone tone, QWidget *parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};
