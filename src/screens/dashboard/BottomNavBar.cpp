/*
 * Shows the bottom bar and reports which entry was clicked. The constructor makes one button for
 * each item of bottomNavItems(), and a click emits itemActivated() with that item's tab index
 * without moving the highlight. The highlight follows only when setSelectedIndex() is called.
 */
#include "screens/dashboard/BottomNavBar.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "screens/dashboard/NavItem.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace {

class BottomNavButton : public QAbstractButton
{
public:
    BottomNavButton(const NavItem &item, QWidget *parent)
        : QAbstractButton(parent)
        , m_item(item)
    {
        setText(item.label);
        setAccessibleName(item.label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    int tabIndex() const { return m_item.tabIndex; }
    void setSelected(bool selected)
    {
        if (selected != m_selected) {
            m_selected = selected;
            update();
        }
    }
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = m_selected ? AppTheme::colors().primary : AppColors::mutedSlate;
        constexpr int kIconSize = 22;
        // Centres icon, gap and caption as one block of 22 + 4 + 14 = 40 px. A button 59 px high
        // gives top = 9, so the caption starts at 35.
        const int top = (height() - kIconSize - 4 - 14) / 2;
        p.drawPixmap(QRect((width() - kIconSize) / 2, top, kIconSize, kIconSize),
                     AppIcons::pixmap(m_item.icon, color, kIconSize, devicePixelRatioF()));
        p.setPen(color);
        p.setFont(AppTextStyles::font(10, m_selected ? QFont::DemiBold : QFont::Normal));
        p.drawText(QRect(0, top + kIconSize + 4, width(), 14), Qt::AlignCenter, text());
    }

private:
    NavItem m_item;
    bool m_selected = false;
};

} // namespace

BottomNavBar::BottomNavBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomNavBar"));
    setFixedHeight(60);
    auto *layout = new QHBoxLayout(this);
    // The top pixel is left free for the line drawn in paintEvent().
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(0);
    for (const NavItem &item : bottomNavItems()) {
        auto *button = new BottomNavButton(item, this);
        button->setObjectName(QStringLiteral("bottomNav") + item.label);
        connect(button, &QAbstractButton::clicked, this, [this, tab = item.tabIndex] { emit itemActivated(tab); });
        layout->addWidget(button);
        m_entries.append(button);
    }
}

void BottomNavBar::setSelectedIndex(int tabIndex)
{
    for (QAbstractButton *b : m_entries) {
        // The cast holds because the constructor alone fills m_entries, and only with
        // BottomNavButton objects.
        auto *button = static_cast<BottomNavButton *>(b);
        // A negative index marks an entry without a tab. It is never highlighted, even when
        // tabIndex is the same negative number.
        button->setSelected(button->tabIndex() >= 0 && button->tabIndex() == tabIndex);
    }
}

QAbstractButton *BottomNavBar::entry(const QString &label) const
{
    // Relies on the object names set in the constructor; an unknown label gives null.
    return findChild<QAbstractButton *>(QStringLiteral("bottomNav") + label);
}

void BottomNavBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(0, 0, width(), 1), AppTheme::colors().border);
}
