/*
 * Centres a fixed inbox icon above one wrapped line of text, which is stored only in its label.
 */
#include "widgets/records/EmptyState.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(text, this))
{
    setObjectName(QStringLiteral("emptyState"));
    auto *icon = new QLabel(this);
    // QColor built from a plain RGB number is fully opaque, so the faintness comes from the light
    // colour itself.
    icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Inbox, QColor(0xCBD5E1), 40));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    m_text->setObjectName(QStringLiteral("emptyStateText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(AppTextStyles::font(14, QFont::Medium));
    m_text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::mutedSlate.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 40, 16, 40);
    layout->setSpacing(10);
    // Equal stretches above and below share the spare height, which keeps icon and text together
    // in the middle however tall the list area is.
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(m_text);
    layout->addStretch(1);
}

void EmptyState::setText(const QString &text)
{
    m_text->setText(text);
}

QString EmptyState::text() const
{
    return m_text->text();
}
