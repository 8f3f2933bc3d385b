/*
 * Shows a date in a hand-painted box and lets the user change it in a popup calendar. Mouse and
 * keyboard both lead to openPicker, which builds the popup on first use and reuses it afterwards.
 * A pick hides the popup and goes through setDate, the one place that changes m_date after
 * construction, repaints and emits dateChanged.
 */
#include "widgets/DatePickerField.h"

#include "core/theme/AppColorScheme.h"
#include "core/Clock.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

DatePickerField::DatePickerField(QWidget *parent)
    : QWidget(parent)
    , m_date(Clock::now().date())
{
    setObjectName(QStringLiteral("datePickerField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Invalid dates and the date already held are ignored without a signal, so a receiver may set the
// same date back without causing a loop.
void DatePickerField::setDate(const QDate &date)
{
    if (!date.isValid() || date == m_date)
        return;
    // Stored before the signal, so receivers that call date() see the new value.
    m_date = date;
    update();
    emit dateChanged(m_date);
}

QString DatePickerField::displayText() const
{
    // The day is padded to two digits: 5 March 2024 becomes "05 Mar 2024".
    return m_date.toString(QStringLiteral("dd MMM yyyy"));
}

QSize DatePickerField::sizeHint() const
{
    return {180, 48};
}

void DatePickerField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The open calendar takes the keyboard focus, so the picker is tested too; otherwise the box
    // would lose its highlight while in use.
    const bool focused = hasFocus() || isPickerOpen();
    p.setPen(QPen(focused ? QColor(0x10B981) : AppColors::lightDivider, focused ? 1.5 : 1));
    p.setBrush(AppColors::shimmerHighlight);
    // The inset is half of the widest pen, 1.5, so the stroke stays inside the widget and is not
    // clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 12, 12);
    const QPixmap icon = AppIcons::pixmap(AppIcons::Name::Calendar, QColor(0x64748B), 18, devicePixelRatioF());
    // Half of the 18 px icon is 9, which centres it: at height 48 it starts at y 15. It ends at x
    // 32, and the text below starts at 42, leaving a 10 px gap.
    p.drawPixmap(14, height() / 2 - 9, icon);
    p.setFont(AppTextStyles::font(14, QFont::Medium));
    p.setPen(AppColors::darkSlate);
    p.drawText(rect().adjusted(42, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, displayText());
}

void DatePickerField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        openPicker();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void DatePickerField::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main Return key and the keypad's Enter as different keys.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openPicker();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool DatePickerField::isPickerOpen() const
{
    // The popup pointer is null until the first opening.
    return m_popup && m_popup->isVisible();
}

void DatePickerField::openPicker()
{
    if (!m_popup) {
        // Qt::Popup makes a click outside close the window, and the field as parent owns it.
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("datePickerPopup"));
        m_popup->setStyleSheet(QStringLiteral("QFrame#datePickerPopup { background: white; border: 1px solid %1;"
                                              " border-radius: 10px; }")
                                   .arg(AppColors::lightDivider.name()));
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(6, 6, 6, 6);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
        m_calendar->setMinimumDate(firstDate());
        m_calendar->setMaximumDate(lastDate());
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        layout->addWidget(m_calendar);
        // A day picked with the mouse or Return replaces the date.
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &date) {
            // Hidden first, so receivers of dateChanged run with the popup already closed. If
            // clicked and activated both arrive for one day, the second setDate finds the date
            // unchanged and does nothing.
            m_popup->hide();
            setDate(date);
        });
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
            m_popup->hide();
            setDate(date);
        });
    }
    // Set on every opening, because the calendar is kept and may still show a selection left from
    // an earlier visit.
    m_calendar->setSelectedDate(m_date);
    m_popup->adjustSize();
    // Popup windows are placed in screen coordinates; the popup opens 4 px below the box.
    m_popup->move(mapToGlobal(QPoint(0, height() + 4)));
    m_popup->show();
    m_calendar->setFocus();
    // isPickerOpen() has just become true, so the outline needs repainting.
    update();
}
