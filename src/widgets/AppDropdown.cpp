/*
 * Paints a closed field by hand and floats a list of clickable rows under it, in a popup window
 * built at the first opening and reused afterwards. The setters store their data and, as needed,
 * repaint the field or rebuild the rows of an open list; a closed list catches up when showList()
 * rebuilds it. A list that hides for whatever reason reports it through the event filter to
 * setOpenState(), the one place that changes m_open, turns the arrow and emits openChanged.
 * Choosing a row first closes the list and then emits changed, leaving the shown value alone until
 * setValue() is called.
 */
#include "widgets/AppDropdown.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int fieldHeight = 44;
constexpr int rowHeight = 40;
// Limit for the list frame, outline included: six rows need 250 and fit, seven need 290 and
// scroll.
constexpr int listMaxHeight = 260;
constexpr int gap = 4;
constexpr int shadowMargin = 12; // room around the list for its shadow

// One line of the list. Selection and disabling are fixed at construction, so buildRows() replaces
// the row when either changes.
class DropdownRow : public QAbstractButton
{
public:
    DropdownRow(const QString &text, bool selected, bool disabled, QWidget *parent)
        : QAbstractButton(parent)
        , m_selected(selected)
        , m_disabled(disabled)
    {
        setObjectName(QStringLiteral("dropdownItem"));
        setText(text);
        setFixedHeight(rowHeight);
        setFocusPolicy(Qt::NoFocus);
        setCursor(disabled ? Qt::ForbiddenCursor : Qt::PointingHandCursor);
        // Dynamic properties make the state readable through QObject::property(), as this class is
        // local to the file.
        setProperty("selectedItem", selected);
        setProperty("disabledItem", disabled);
        setToolTip(text);
        // Makes Qt repaint the row when the pointer enters or leaves; the hover tint depends on
        // underMouse() at paint time.
        setAttribute(Qt::WA_Hover);
    }

    bool isDisabledItem() const { return m_disabled; }

protected:
    // A disabled row stays an enabled widget, with its tooltip and cursor; refusing the hit is
    // what keeps a mouse press from becoming clicked, so the list stays open.
    bool hitButton(const QPoint &pos) const override { return !m_disabled && QAbstractButton::hitButton(pos); }

    void paintEvent(QPaintEvent *) override
    {
        const AppColorScheme &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 1, -4, -1);
        if (m_selected) {
            QColor tint = c.primary;
            tint.setAlphaF(0.08f);
            p.setPen(Qt::NoPen);
            p.setBrush(tint);
            p.drawRoundedRect(r, 8, 8);
        } else if (underMouse() && !m_disabled) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xF1F5F9));
            p.drawRoundedRect(r, 8, 8);
        }
        QFont f = AppTextStyles::font(14, m_selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(m_disabled ? AppColors::mutedSlate : m_selected ? c.primary : AppColors::darkSlate);
        // The check mark costs the text 40 px: 14 margin, 18 icon, 8 of air. A 200 px row leaves
        // 146 px for text with it and 172 without.
        const int right = m_selected ? 40 : 14;
        const QRect textRect = rect().adjusted(14, 0, -right, 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
        if (m_selected)
            p.drawPixmap(width() - 14 - 18, (height() - 18) / 2,
                         AppIcons::pixmap(AppIcons::Name::Check, c.primary, 18, devicePixelRatioF()));
    }

private:
    bool m_selected;
    bool m_disabled;
};

} // namespace

AppDropdown::AppDropdown(QWidget *parent)
    : QWidget(parent)
    , m_arrow(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("appDropdown"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(fieldHeight);
    m_arrow->setDuration(180);
    m_arrow->setStartValue(0.0);
    // Equal ends keep the arrow pointing down until setOpenState() sets a real target.
    m_arrow->setEndValue(0.0);
    connect(m_arrow, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_fade->setDuration(180);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (m_popup)
            m_popup->setWindowOpacity(v.toDouble());
    });
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

// The list is our child and would report its hiding to a half-destroyed field.
AppDropdown::~AppDropdown()
{
    if (m_popup) {
        // Without the filter, a Hide event sent while an open list is deleted cannot reach
        // setOpenState() and emit openChanged from the destructor.
        m_popup->removeEventFilter(this);
        delete m_popup;
    }
}

void AppDropdown::setItems(const QVariantList &items)
{
    m_items = items;
    // m_rows is null until the first showList(), so the rows may be rebuilt only while the list is
    // open.
    if (m_open)
        buildRows();
}

void AppDropdown::setTextOf(TextOf textOf)
{
    m_textOf = std::move(textOf);
    update();
}

void AppDropdown::setValue(const QVariant &value)
{
    m_value = value;
    update();
    if (m_open)
        buildRows();
}

void AppDropdown::setHint(const QString &hint)
{
    m_hint = hint;
    update();
}

void AppDropdown::setLeadingIcon(std::optional<AppIcons::Name> icon)
{
    m_icon = icon;
    update();
}

void AppDropdown::setDisabledItems(const QVariantList &items)
{
    m_disabled = items;
    if (m_open)
        buildRows();
}

QString AppDropdown::textOf(const QVariant &value) const
{
    return m_textOf ? m_textOf(value) : value.toString();
}

QString AppDropdown::displayText() const
{
    // Only an invalid QVariant counts as no value: a valid empty string shows as empty text, not
    // as the hint.
    return m_value.isValid() ? textOf(m_value) : m_hint;
}

QWidget *AppDropdown::listPopup() const
{
    // The hidden popup is kept for the next opening, so m_popup alone does not tell whether the
    // list is open.
    return m_open ? m_popup : nullptr;
}

QSize AppDropdown::sizeHint() const
{
    return {200, fieldHeight};
}

QSize AppDropdown::minimumSizeHint() const
{
    return {80, fieldHeight};
}

// Replaces all rows and fits the popup to their number and to the field's present position and
// width. Needs m_popup and m_rows, which showList() creates.
void AppDropdown::buildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // The trailing stretch has no widget; deleting the null pointer does nothing.
        delete item->widget();
        delete item;
    }
    for (const QVariant &item : std::as_const(m_items)) {
        const bool selected = m_value.isValid() && item == m_value;
        const bool disabled = m_disabled.contains(item);
        auto *row = new DropdownRow(textOf(item), selected, disabled, m_rows->parentWidget());
        // The row holds its own copy of the item. Closing comes first so that m_open is already
        // false when changed is emitted: a handler calling setValue() or setItems() then does not
        // rebuild the rows and delete the button whose click is still being handled.
        connect(row, &QAbstractButton::clicked, this, [this, item] {
            hideList();
            emit changed(item);
        });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);

    const int wanted = int(m_items.size()) * rowHeight + 8 + 2; // rows, padding, outline
    const int listHeight = qMin(listMaxHeight, wanted);
    if (auto *scroll = m_popup->findChild<QScrollArea *>())
        scroll->setVerticalScrollBarPolicy(wanted > listMaxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The popup exceeds the visible frame by the shadow margins, so it starts 12 px further left
    // and 6 px higher, and the frame lands exactly under the field. With three items and a 200 px
    // field the frame is 200 by 130 and the popup 224 by 148.
    const QPoint below = mapToGlobal(QPoint(0, height() + gap));
    m_popup->setGeometry(below.x() - shadowMargin, below.y() - shadowMargin / 2, width() + 2 * shadowMargin,
                         listHeight + shadowMargin + shadowMargin / 2);
}

void AppDropdown::showList()
{
    if (m_open)
        return;
    if (!m_popup) {
        m_popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        m_popup->setObjectName(QStringLiteral("dropdownList"));
        m_popup->setAttribute(Qt::WA_TranslucentBackground);
        m_popup->setAttribute(Qt::WA_NoMouseReplay); // a click on the field while open only closes
        m_popup->installEventFilter(this);
        auto *frame = new QFrame(m_popup);
        frame->setObjectName(QStringLiteral("dropdownFrame"));
        frame->setStyleSheet(QStringLiteral("QFrame#dropdownFrame { background-color: white; border: 1px solid %1;"
                                            " border-radius: 10px; }")
                                 .arg(AppTheme::colors().border.name()));
        auto *shadow = new QGraphicsDropShadowEffect(frame);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor(15, 23, 42, 40));
        frame->setGraphicsEffect(shadow);
        auto *outer = new QVBoxLayout(m_popup);
        outer->setContentsMargins(shadowMargin, shadowMargin / 2, shadowMargin, shadowMargin);
        outer->addWidget(frame);
        auto *scroll = new QScrollArea(frame);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
        auto *content = new QWidget;
        // The scroll area takes ownership of the content widget, so m_rows lives as long as
        // m_popup.
        m_rows = new QVBoxLayout(content);
        m_rows->setContentsMargins(0, 4, 0, 4);
        m_rows->setSpacing(0);
        scroll->setWidget(content);
        // Must follow setWidget(), which turns the background filling on; off again, the white
        // rounded frame shows through.
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        auto *frameLayout = new QVBoxLayout(frame);
        frameLayout->setContentsMargins(1, 1, 1, 1);
        frameLayout->addWidget(scroll);
    }
    buildRows();
    // Fully transparent before show(), so the list does not flash at full strength before the fade
    // begins.
    m_popup->setWindowOpacity(0.0);
    m_popup->show();
    m_fade->start();
    setOpenState(true);
}

void AppDropdown::hideList()
{
    if (m_popup && m_popup->isVisible())
        m_popup->hide(); // the event filter records the closing
    else
        setOpenState(false);
}

// Does nothing when the state is unchanged, so openChanged is emitted once per real change even if
// closing is reported twice.
void AppDropdown::setOpenState(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    // Read before the ends are changed, since that can recompute the current value. A list closed
    // halfway through opening turns its arrow back from there instead of jumping.
    const qreal from = m_arrow->currentValue().toDouble();
    m_arrow->stop();
    m_arrow->setStartValue(from);
    m_arrow->setEndValue(open ? 1.0 : 0.0);
    m_arrow->start();
    update();
    emit openChanged(open);
}

bool AppDropdown::eventFilter(QObject *watched, QEvent *event)
{
    // Also catches closings that hideList() did not start, such as a click outside or Escape,
    // which Qt handles for popup windows itself.
    if (watched == m_popup && event->type() == QEvent::Hide)
        setOpenState(false);
    return QWidget::eventFilter(watched, event);
}

void AppDropdown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (m_open)
        hideList();
    else
        showList();
    event->accept();
}

void AppDropdown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        showList();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AppDropdown::paintEvent(QPaintEvent *)
{
    const AppColorScheme &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal penWidth = m_open ? 1.5 : 1.0;
    // Half the pen width keeps the whole outline inside the widget: 0.75 px when open, 0.5 px when
    // closed.
    const qreal inset = penWidth / 2;
    p.setPen(QPen(m_open || hasFocus() ? c.primary : c.border, penWidth));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 10, 10);

    int x = 14;
    const qreal dpr = devicePixelRatioF();
    if (m_icon) {
        p.drawPixmap(x, (height() - 18) / 2, AppIcons::pixmap(*m_icon, m_open ? c.primary : c.textSecondary, 18, dpr));
        x += 18 + 10;
    }
    const int arrowSize = 20;
    // The 22 px are 14 of right margin and 8 between text and arrow. In a 200 px field with an
    // icon, x is 42 and 116 px remain for the text.
    const QRect textRect(x, 0, width() - x - arrowSize - 22, height());
    const QFont f = AppTextStyles::font(14);
    p.setFont(f);
    p.setPen(m_value.isValid() ? AppColors::darkSlate : AppColors::mutedSlate);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(f).elidedText(displayText(), Qt::ElideRight, textRect.width()));

    p.save();
    // Moving the origin to the arrow's centre makes it turn on the spot; an animation value of 0.5
    // gives 90 degrees.
    p.translate(width() - 14 - arrowSize / 2.0, height() / 2.0);
    p.rotate(180.0 * m_arrow->currentValue().toDouble());
    p.drawPixmap(QPointF(-arrowSize / 2.0, -arrowSize / 2.0),
                 AppIcons::pixmap(AppIcons::Name::ChevronDown, m_open ? c.primary : c.textSecondary, arrowSize, dpr));
    p.restore();
}
