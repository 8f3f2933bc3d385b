/*
 * Draws the badge and its pulsing dot, with a single timer behind all dots. A dot joins the shared
 * Pulse when it is shown and leaves it when it is hidden. A timer tick only asks the dots to
 * repaint; each one then reads the opacity from the common clock, so they all keep the same phase
 * whenever they joined.
 */
#include "screens/monitoring/LiveSessionBadge.h"

#include "core/theme/AppTextStyles.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kHalfCycleMs = 1200;
// The pulse is slow and the dot small: a dozen steps a second look smooth and
// keep sixty badges cheap.
constexpr int kFrameMs = 80;
const QColor kPill(0x0B, 0x12, 0x20);
const QColor kGreen(0x10, 0xB9, 0x81);

// One timer for every dot on screen.
class Pulse : public QObject
{
public:
    static Pulse &instance()
    {
        // Created at first use and never deleted, so a dot that hides late during shutdown still
        // finds it.
        static Pulse *pulse = new Pulse;
        return *pulse;
    }

    void add(PulsingDot *dot)
    {
        m_dots.insert(dot);
        // Only the timer stops and starts. The clock runs on, so a badge shown after a pause joins
        // the pulse wherever it then is.
        if (!m_timer.isActive())
            m_timer.start();
    }
    void remove(PulsingDot *dot)
    {
        m_dots.remove(dot);
        if (m_dots.isEmpty())
            m_timer.stop();
    }
    qreal opacity() const
    {
        // The cycle of 2400 ms is folded into a rise and a fall. At 2100 ms forward is 300 / 1200
        // = 0.25, InOutCubic turns that into 0.0625, and the opacity is 0.4 + 0.6 * 0.0625 =
        // 0.4375.
        const qint64 t = m_clock.elapsed() % (2 * kHalfCycleMs);
        const qreal forward = t < kHalfCycleMs ? qreal(t) / kHalfCycleMs : qreal(2 * kHalfCycleMs - t) / kHalfCycleMs;
        static const QEasingCurve ease(QEasingCurve::InOutCubic);
        return 0.4 + 0.6 * ease.valueForProgress(forward);
    }

private:
    Pulse()
    {
        m_clock.start();
        m_timer.setInterval(kFrameMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Repaint only when the step the eye can see has changed.
            const int step = int(std::lround(opacity() * 20));
            // Opacities from 0.4 to 1.0 give the steps 8 to 20. The eased curve is flat near both
            // ends, so several ticks in a row fall on one step there and cost no repaint.
            if (step == m_lastStep)
                return;
            m_lastStep = step;
            for (PulsingDot *dot : std::as_const(m_dots))
                dot->update();
        });
    }

    QSet<PulsingDot *> m_dots;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_lastStep = -1;
};

} // namespace

PulsingDot::PulsingDot(const QColor &background, QWidget *parent)
    : QWidget(parent)
    , m_background(background)
{
    // Paints every pixel itself, so a pulse step never repaints the card beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(8, 8);
}

qreal PulsingDot::currentOpacity()
{
    return Pulse::instance().opacity();
}

void PulsingDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With WA_OpaquePaintEvent Qt does not clear the widget first, so the background has to be
    // filled before the translucent dot goes over it; otherwise earlier frames would show through.
    p.fillRect(rect(), m_background);
    p.setRenderHint(QPainter::Antialiasing);
    QColor dot = kGreen;
    dot.setAlphaF(float(currentOpacity()));
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void PulsingDot::showEvent(QShowEvent *)
{
    // The flag keeps add() and remove() paired, even if a show or hide event is repeated.
    if (!m_registered) {
        Pulse::instance().add(this);
        m_registered = true;
    }
}

void PulsingDot::hideEvent(QHideEvent *)
{
    if (m_registered) {
        Pulse::instance().remove(this);
        m_registered = false;
    }
}

LiveSessionBadge::LiveSessionBadge(QWidget *parent)
    : QWidget(parent)
    , m_dot(new PulsingDot(kPill, this))
{
    m_dot->move(10, (sizeHint().height() - m_dot->height()) / 2);
    resize(sizeHint());
}

QSize LiveSessionBadge::sizeHint() const
{
    const QFontMetrics fm(AppTextStyles::font(10, QFont::Bold, 0.8));
    // Margin 10, dot 8 and gap 6 make 24, the offset at which paintEvent() starts the text. The
    // two have to change together, and both must use the same font for the width to fit.
    return {10 + 8 + 6 + fm.horizontalAdvance(tr("LIVE SESSION")) + 12, 24};
}

void LiveSessionBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kPill);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(Qt::white);
    p.setFont(AppTextStyles::font(10, QFont::Bold, 0.8));
    p.drawText(rect().adjusted(24, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, tr("LIVE SESSION"));
}
