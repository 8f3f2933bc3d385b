/*
 * Keeps the checked state in the box alone and lets the label act as a second place to click. A
 * click on the label is caught by the event filter and passed on to the box, whose toggled signal
 * is forwarded as the row's own, so listeners need not know which part was clicked.
 */
#include "widgets/auth/RememberMeRow.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/CheckboxCustom.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

RememberMeRow::RememberMeRow(const AppColorScheme &colors, QWidget *parent)
    : QWidget(parent)
    , m_box(new CheckboxCustom(this))
    , m_label(new QLabel(tr("Keep me logged in"), this))
{
    setObjectName(QStringLiteral("rememberMeRow"));
    m_box->setObjectName(QStringLiteral("rememberMeBox"));
    m_label->setObjectName(QStringLiteral("rememberMeLabel"));
    m_label->setFont(AppTextStyles::font(14));
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colors.textSecondary.name()));
    m_label->setCursor(Qt::PointingHandCursor);
    // A plain QLabel has no clicked signal, so the row watches its mouse events in eventFilter().
    m_label->installEventFilter(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_box);
    row->addWidget(m_label);
    connect(m_box, &CheckboxCustom::toggled, this, &RememberMeRow::toggled);
}

bool RememberMeRow::isChecked() const
{
    return m_box->isChecked();
}

void RememberMeRow::setChecked(bool checked)
{
    m_box->setChecked(checked);
}

bool RememberMeRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        m_box->click();
        // Consumed here, so the release is not handled a second time by the label or by the row
        // beneath it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
