/*
 * Shows one message at a time at the foot of a window and removes it after a delay. Toast::show()
 * dismisses the previous message, creates a ToastWidget as a child of the top-level window,
 * records it in shown() and arms a timer that hides and deletes it. The widget places itself and
 * does so again whenever its window is resized. The QPointer in shown() turns null when the widget
 * is destroyed, by the timer or along with its window, so the other functions never meet a
 * dangling pointer.
 */
#include "widgets/Toast.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int bottomMargin = 16;
constexpr int sideMargin = 16;
constexpr int maxWidth = 560;

class ToastWidget : public QWidget
{
public:
    ToastWidget(QWidget *window, const QString &text, const QColor &fill)
        : QWidget(window)
        , m_fill(fill)
        , m_label(new QLabel(text, this))
    {
        setObjectName(QStringLiteral("toast"));
        setAttribute(Qt::WA_TranslucentBackground);
        m_label->setObjectName(QStringLiteral("toastText"));
        m_label->setFont(AppTextStyles::font(14));
        m_label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        m_label->setWordWrap(true);
        // Markup in a message is shown as typed instead of being rendered.
        m_label->setTextFormat(Qt::PlainText);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(18, 13, 18, 13);
        layout->addWidget(m_label);
        // A child is not told when its parent is resized, so the toast watches the window's
        // events.
        window->installEventFilter(this);
        place();
    }

    void place()
    {
        QWidget *window = parentWidget();
        const int available = qMax(0, window->width() - 2 * sideMargin);
        // 36 is the layout's two side margins of 18 px, plus 2 px to spare. A text 200 px wide
        // asks for 238; a long one gets 560, or 368 in a window 400 px wide.
        const int textWidth = m_label->fontMetrics().horizontalAdvance(m_label->text()) + 36 + 2;
        const int w = std::min({textWidth, maxWidth, available});
        // The label wraps, so the height depends on the width and has to be worked out after it.
        const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
        setGeometry((window->width() - w) / 2, window->height() - bottomMargin - h, w, h);
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        // The event is passed on, so the window still handles its own resize.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // A faint shape 2 px lower than the pill shows beneath it as a shadow.
        p.setBrush(QColor(0, 0, 0, 30));
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, 0), 10, 10);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -2), 10, 10);
    }

private:
    QColor m_fill;
    QLabel *m_label;
};

QPointer<ToastWidget> &shown()
{
    static QPointer<ToastWidget> toast;
    return toast;
}

QColor fillFor(Toast::Kind kind)
{
    switch (kind) {
    case Toast::Kind::Success:
        return AppTheme::colors().success;
    case Toast::Kind::Error:
        return AppTheme::colors().error;
    case Toast::Kind::Warning:
        return AppTheme::colors().warning;
    case Toast::Kind::Info:
        break;
    }
    // Info has no colour of its own and follows the theme instead.
    return AppTheme::isDark() ? AppTheme::colors().card : AppColors::darkSlate;
}

} // namespace

QWidget *Toast::show(QWidget *anyWidget, const QString &text, Kind kind, int ms)
{
    // Runs before the null check, so a call without a widget still clears the old message.
    dismiss();
    if (!anyWidget)
        return nullptr;
    auto *toast = new ToastWidget(anyWidget->window(), text, fillFor(kind));
    shown() = toast;
    toast->show();
    toast->raise();
    // With the toast as context object the timer is dropped if the toast is destroyed first, so
    // the lambda does not touch a deleted widget.
    QTimer::singleShot(ms, toast, [toast] {
        toast->hide();
        toast->deleteLater();
    });
    return toast;
}

QWidget *Toast::current()
{
    ToastWidget *toast = shown();
    // A toast whose time is up is hidden at once but deleted later by the event loop; in between
    // it no longer counts as current.
    return toast && toast->isVisible() ? toast : nullptr;
}

QString Toast::currentText()
{
    QWidget *toast = current();
    auto *label = toast ? toast->findChild<QLabel *>(QStringLiteral("toastText")) : nullptr;
    return label ? label->text() : QString();
}

void Toast::dismiss()
{
    if (ToastWidget *old = shown()) {
        old->hide();
        old->deleteLater();
    }
    // The deletion is deferred, so the pointer would otherwise still lead to the old toast.
    shown() = nullptr;
}
