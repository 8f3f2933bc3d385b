/*
 * Gives the pickers a dialog with one vertical body and the steps for filling it again. A subclass
 * calls clearBody(), then showLoadingOrEmpty(), and adds its own rows when that answers false.
 * fitToBody() comes last, because it settles which of the new widgets are visible before the frame
 * is fitted.
 */
#include "screens/monitoring/ListPickerDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/Spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ListPickerDialog::ListPickerDialog(QWidget *parent, int width)
    : AppDialog(parent)
    , m_width(width)
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setMaxWidth(width);
    setCloseButtonVisible(true);
    m_bodyLayout->setContentsMargins(0, 8, 0, 12);
    m_bodyLayout->setSpacing(6);
    setContent(m_body);
}

void ListPickerDialog::clearBody()
{
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately. A spacer has no widget, and only the item goes.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

bool ListPickerDialog::showLoadingOrEmpty(bool loading, bool empty, const QString &emptyText, const QString &emptyName)
{
    // Loading is tested first, so a list that is empty because it is still loading shows the
    // spinner and not the notice.
    if (loading) {
        auto *holder = new QWidget(m_body);
        auto *l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 24, 0, 24);
        l->addWidget(new Spinner(AppColorScheme::light().primary, 28, holder), 0, Qt::AlignCenter);
        m_bodyLayout->addWidget(holder);
        return true;
    }
    if (empty) {
        auto *notice = text(emptyText, 14, QFont::Normal, AppColorScheme::light().textSecondary, m_body);
        notice->setObjectName(emptyName);
        notice->setAlignment(Qt::AlignCenter);
        notice->setContentsMargins(0, 24, 0, 24);
        m_bodyLayout->addWidget(notice);
        return true;
    }
    return false;
}

void ListPickerDialog::fitToBody()
{
    for (int i = 0; i < m_bodyLayout->count(); ++i)
        if (QWidget *w = m_bodyLayout->itemAt(i)->widget())
            w->setVisible(!w->property("reservedPlace").toBool()); // now, so that they count in the frame's height
    // The width is unchanged; it is set again after the loop so that the fit sees the final
    // visibility of the widgets.
    setMaxWidth(m_width);
}

QLabel *ListPickerDialog::text(const QString &value, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name()));
    return label;
}
