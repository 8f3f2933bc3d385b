/*
 * Locks a part of the program behind a PIN typed on an on-screen keypad. checkAndShow is the way
 * in: it decides whether a PIN is needed, pushes the screen and suspends until an answer comes.
 * Key presses collect in m_digits, and the last digit starts verifyPin, which closes the screen or
 * leaves a message. updateWait shuts the keypad while the settings impose a wait, and refresh
 * redraws the slots and the message from the members, so it has to follow each change to them.
 */
#include "screens/pin_lock/PinVerificationScreen.h"

#include "core/format/Format.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "providers/SettingsProvider.h"
#include "screens/pin_lock/PinSlot.h"
#include "widgets/AppIcons.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTimer>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Stands in the key list beside the digits and is compared as a string; being longer than one
// character, it cannot be mistaken for a digit.
const QString kDelete = QStringLiteral("delete");

// A round key of the keypad, 60 wide: a digit, or the delete key (a backspace
// symbol on a light red circle).
class KeypadKey : public QAbstractButton
{
public:
    KeypadKey(const QString &key, QWidget *parent)
        : QAbstractButton(parent)
        , m_key(key)
    {
        setFixedSize(60, 60);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus); // the keypad is pressed, not typed into
        if (key != kDelete)
            setText(key);
        // The delete key only draws a symbol and has no text, so a screen reader needs this name
        // for it.
        setAccessibleName(key == kDelete ? QCoreApplication::translate("PinVerificationScreen", "Delete") : key);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
        // A shut keypad (the lock waits) is drawn faded.
        if (!isEnabled())
            p.setOpacity(0.4);
        if (m_key == kDelete) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? QColor(0xFEE2E2) : AppColors::errorFill);
            p.drawEllipse(circle);
            // Centres the 22 px symbol: (60 - 22) / 2 puts it 19 px from the left and top. The
            // pixel ratio is passed along so the symbol is rendered for the display's density.
            p.drawPixmap(
                QRect((width() - 22) / 2, (height() - 22) / 2, 22, 22),
                AppIcons::pixmap(AppIcons::Name::Backspace, AppTheme::colors().error, 22, devicePixelRatioF()));
            return;
        }
        p.setPen(QPen(QColor(0xE2E8F0), 1));
        // Pressed wins over hovered, and a disabled key shows no hover even with the pointer
        // resting on it.
        p.setBrush(isDown() ? QColor(0xECFDF5) : (m_hover && isEnabled() ? QColor(0xF8FAFC) : QColor(Qt::white)));
        p.drawEllipse(circle);
        p.setPen(AppColors::darkSlate);
        p.setFont(AppTextStyles::font(22, QFont::DemiBold));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent *event) override
    {
        // Kept by hand because the key paints itself; without the update() the new shade would
        // wait for some other repaint.
        m_hover = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hover = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    QString m_key;
    bool m_hover = false;
};

// Carries the screen's answer to the waiting gate; lives apart from the screen so
// that a screen removed without answering (the stack cleared) still wakes it.
class AnswerRelay : public QObject
{
    Q_OBJECT
signals:
    // The gate takes the first emission as the answer. A class with Q_OBJECT inside a .cpp needs
    // the .moc include at the end of the file.
    void answered(bool accepted);
};

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// Builds the whole page once. The slots are made from m_length, which is read here and falls back
// to 4 without settings; the error box and its text start without a parent and get one when they
// are placed below.
PinVerificationScreen::PinVerificationScreen(SettingsProvider *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_length(settings ? settings->pinLength() : 4)
    , m_waitTimer(new QTimer(this))
    , m_errorBox(new QWidget)
    , m_errorText(new QLabel)
{
    setObjectName(QStringLiteral("PinVerificationScreen"));
    // Lets the screen itself hold the keyboard focus, which showEvent asks for, so that key events
    // arrive in keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // The page's own texts and background use the light scheme whatever theme is set; paintEvent
    // fills with the same one.
    const AppColorScheme c = AppColorScheme::light();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 16);
    outer->setSpacing(0);

    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("pinBackButton"));
    back->setText(tr("Back to Monitoring"));
    back->setIcon(AppIcons::icon(AppIcons::Name::ArrowLeft, c.primary, 18));
    back->setIconSize(QSize(18, 18));
    back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back->setCursor(Qt::PointingHandCursor);
    back->setFont(AppTextStyles::font(14, QFont::DemiBold));
    back->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; background: transparent;"
                                       " padding: 8px 10px; border-radius: 8px; }"
                                       "QToolButton:hover { background-color: #ECFDF5; }")
                            .arg(c.primary.name()));
    // Going back counts as a refusal, so the waiting gate gets false.
    connect(back, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    outer->addWidget(back, 0, Qt::AlignLeft);
    outer->addStretch(1);

    auto *column = new QWidget(this);
    column->setObjectName(QStringLiteral("pinColumn"));
    column->setMaximumWidth(420);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *badge = new QLabel(column);
    badge->setFixedSize(80, 80);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 40px;").arg(c.primary.name()));
    badge->setPixmap(AppIcons::pixmap(AppIcons::Name::Shield, Qt::white, 38));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addSpacing(24);
    QLabel *title = label(tr("Owner Dashboard"), AppTextStyles::font(24, QFont::DemiBold, -0.3), c.textPrimary, column);
    title->setObjectName(QStringLiteral("pinTitle"));
    col->addWidget(title);
    col->addSpacing(8);
    col->addWidget(
        label(tr("Enter your %1-digit PIN to access").arg(m_length), AppTextStyles::font(14), c.textSecondary, column));
    col->addSpacing(32);

    auto *slotRow = new QHBoxLayout;
    slotRow->setSpacing(14);
    slotRow->addStretch(1);
    // One slot for each digit, appended from left to right: refresh relies on slot i standing for
    // digit i.
    for (int i = 0; i < m_length; ++i) {
        auto *slot = new PinSlot(column);
        slot->setObjectName(QStringLiteral("pinSlot%1").arg(i));
        slotRow->addWidget(slot);
        m_slots.append(slot);
    }
    slotRow->addStretch(1);
    col->addLayout(slotRow);
    col->addSpacing(18);

    // The message, or an empty place of the same height so the keypad stays put.
    m_errorBox->setParent(column);
    m_errorBox->setObjectName(QStringLiteral("pinErrorBox"));
    m_errorBox->setFixedHeight(44);
    // Makes the plain widget draw the background and border of the style sheet that refresh sets.
    m_errorBox->setAttribute(Qt::WA_StyledBackground);
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(14, 0, 14, 0);
    errorRow->setSpacing(8);
    auto *errorIcon = new QLabel(m_errorBox);
    errorIcon->setObjectName(QStringLiteral("pinErrorIcon"));
    errorIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::Info, c.error, 18));
    errorIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    errorRow->addWidget(errorIcon);
    m_errorText->setParent(m_errorBox);
    m_errorText->setObjectName(QStringLiteral("pinError"));
    m_errorText->setFont(AppTextStyles::font(13, QFont::Medium));
    m_errorText->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; border: none;").arg(QColor(0xB91C1C).name()));
    errorRow->addWidget(m_errorText, 1);
    col->addWidget(m_errorBox);
    col->addSpacing(18);

    auto *keypad = new QGridLayout;
    keypad->setHorizontalSpacing(28);
    keypad->setVerticalSpacing(16);
    const QStringList keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                              QStringLiteral("9"), QString(),           QStringLiteral("0"), kDelete};
    // The index keeps counting over the blank entry, which leaves the bottom left cell free: "0"
    // at index 10 lands in row 3, column 1, and delete at index 11 in column 2.
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys.at(i);
        if (key.isEmpty())
            continue;
        auto *button = new KeypadKey(key, column);
        button->setObjectName(key == kDelete ? QStringLiteral("pinKeyDelete") : QStringLiteral("pinKey") + key);
        // The key is captured by value, since the loop's variable is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, key] { onKeyPress(key); });
        keypad->addWidget(button, i / 3, i % 3, Qt::AlignCenter);
        m_keys.append(button);
    }
    auto *keypadRow = new QHBoxLayout;
    keypadRow->addStretch(1);
    keypadRow->addLayout(keypad);
    keypadRow->addStretch(1);
    col->addLayout(keypadRow);
    col->addSpacing(28);
    QLabel *footer = label(tr("🔒 PIN is required to access Owner Dashboard"), AppTextStyles::font(12), c.textSecondary,
                           column);
    footer->setObjectName(QStringLiteral("pinFooter"));
    col->addWidget(footer);

    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    // Takes four of six parts of the width until the 420 px maximum holds it; the equal stretches
    // on both sides keep it centred.
    centre->addWidget(column, 4);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);

    // The check holds a guarded pointer rather than the screen's member, so settings destroyed in
    // the meantime make it answer false instead of being called.
    if (m_settings)
        m_check = [settings = QPointer<SettingsProvider>(m_settings)](const QString &pin) {
            return settings && settings->verifyPin(pin);
        };
    // The countdown follows the clock the wait was set by; a few times a second so
    // the seconds shown never lag behind.
    m_waitTimer->setInterval(250);
    connect(m_waitTimer, &QTimer::timeout, this, &PinVerificationScreen::updateWait);
    // A wait begun before a restart, or on an earlier opening, still holds.
    updateWait();
    refresh();
}

// Brings the keypad and message in line with the wait the settings report. It runs at
// construction, on each timer tick and after a failed PIN, and starts or stops the timer itself,
// so the polling lasts only as long as the wait.
void PinVerificationScreen::updateWait()
{
    qint64 left = 0;
    try {
        left = m_settings ? m_settings->pinWaitMs() : 0;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[PIN] Wait not read:" << e.what();
    }
    const bool waiting = left > 0;
    if (waiting) {
        // Rounds up, so the countdown does not show 0 while time is left: 1 ms gives 1 second,
        // 1000 ms also 1, and 1001 ms gives 2.
        const qint64 seconds = (left + 999) / 1000;
        m_error = tr("Too many wrong PINs. Try again in %1.").arg(format::durationDisplay(seconds));
        if (!m_waitTimer->isActive())
            m_waitTimer->start();
    } else {
        m_waitTimer->stop();
        // Clears the message only when a wait has just ended. Without this condition the call from
        // verifyPin would wipe the wrong-PIN message set a moment before.
        if (m_waiting)
            m_error.reset();
    }
    // The keys are touched only when the wait begins or ends, not on every tick.
    if (waiting != m_waiting) {
        m_waiting = waiting;
        for (QAbstractButton *key : m_keys)
            key->setEnabled(!waiting);
    }
    refresh();
}

void PinVerificationScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), AppColorScheme::light().background);
}

void PinVerificationScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus();
    if (!m_fadeIn)
        return;
    // Cleared at once so that the fade plays on the first showing only; later ones just take the
    // focus.
    m_fadeIn = false;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Drops the effect once it is opaque, so the screen no longer paints through an offscreen
    // copy. The widget owns the effect, and this call also deletes it.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// An accepted event goes no further, so the parent widgets do not see these keys either.
void PinVerificationScreen::keyPressEvent(QKeyEvent *event)
{
    // No way back but the button: Escape and the like do nothing here, and the
    // PIN is typed on the keypad only.
    event->accept();
}

void PinVerificationScreen::onKeyPress(const QString &key)
{
    // Presses are dropped while a check runs, after the answer has been given and during a wait.
    if (m_verifying || m_closed || m_waiting)
        return;
    if (key == kDelete) {
        if (m_digits.isEmpty())
            return;
        m_digits.chop(1);
        m_error.reset();
        refresh();
        return;
    }
    if (m_digits.size() >= m_length)
        return;
    m_digits += key;
    m_error.reset();
    refresh();
    // verifyPin runs up to its first co_await before it returns here, so m_verifying is already
    // set when the next press arrives.
    if (m_digits.size() == m_length)
        verifyPin(m_digits);
}

// Takes the PIN by value, because the coroutine outlives the call and m_digits is cleared before
// it ends. The screen may be destroyed at a suspension, hence the guarded pointer, which is tested
// before members are used again.
QCoro::Task<> PinVerificationScreen::verifyPin(QString pin)
{
    QPointer<PinVerificationScreen> self(this);
    m_verifying = true;
    m_error.reset();
    refresh();
    // The comparison is a deliberately slow hash: let the spinners show first.
    QTimer paint;
    paint.setSingleShot(true);
    paint.start(40ms);
    co_await paint;
    if (!self)
        co_return;

    // Holds three outcomes: true for a match, false for a wrong PIN, and no value when the check
    // threw. The last one gets a message of its own.
    std::optional<bool> accepted;
    try {
        accepted = m_check ? m_check(pin) : false;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[PIN] Check failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "[PIN] Check failed";
    }
    if (!self)
        co_return;
    if (accepted && *accepted) {
        closeWith(true);
        co_return;
    }
    m_error = accepted ? tr("Incorrect PIN. Try again.") : tr("Something went wrong. Try again.");
    // Emptied while m_verifying is still true, so the slots show as empty and none is marked as
    // next until the queued step below ends the attempt.
    m_digits.clear();
    // That may have been one wrong PIN too many: then the countdown replaces the message.
    updateWait();
    // Taps that queued up while the hash ran belong to the finished attempt.
    QTimer::singleShot(0, this, [this] {
        m_verifying = false;
        refresh();
    });
    refresh();
}

// Derives each slot from the digit count. With a length of 4 and two digits typed, slots 0 and 1
// are filled, slot 2 is next and slot 3 empty; during a wait no slot is marked as next.
void PinVerificationScreen::refresh()
{
    for (int i = 0; i < m_slots.size(); ++i) {
        PinSlot::State state = PinSlot::State::Empty;
        // The full count is part of the condition because the digits are cleared a moment before
        // m_verifying is.
        if (m_verifying && m_digits.size() == m_length)
            state = PinSlot::State::Verifying;
        else if (i < m_digits.size())
            state = PinSlot::State::Filled;
        else if (i == m_digits.size() && !m_verifying && !m_waiting)
            state = PinSlot::State::Next;
        m_slots.at(i)->setState(state);
    }
    const bool showError = m_error.has_value();
    m_errorText->setText(m_error.value_or(QString()));
    // Hides the children and not the box, which keeps its 44 px in the layout.
    for (QWidget *child : m_errorBox->findChildren<QWidget *>())
        child->setVisible(showError);
    m_errorBox->setStyleSheet(showError ? QStringLiteral("QWidget#pinErrorBox { background-color: #FEF2F2;"
                                                         " border: 1px solid #FECACA; border-radius: 10px; }")
                                        : QStringLiteral("QWidget#pinErrorBox { background: transparent; }"));
}

// Gives the answer once. m_closed is set before the signal goes out, so a second call, even one
// made from a receiver, does nothing.
void PinVerificationScreen::closeWith(bool accepted)
{
    if (m_closed)
        return;
    m_closed = true;
    emit finished(accepted);
    // Pops only when this screen is on top; otherwise pop() would take away a different one.
    if (Navigator *nav = Navigator::of(this); nav && nav->currentScreen() == this)
        nav->pop();
}

// Completes with true when the lock is off, no PIN is set or the PIN was accepted, and with false
// for a refusal, a lost caller, or absent settings or navigator. It belongs to no screen instance,
// so it can wait beyond the life of the one it shows.
QCoro::Task<bool> PinVerificationScreen::checkAndShow(QWidget *context, SettingsProvider *settings)
{
    if (!settings) {
        qWarning().noquote() << "[PIN] No settings to check the lock against";
        co_return false;
    }
    if (!settings->pinLockEnabled())
        co_return true;
    // The caller may be gone by the time an answer comes; the guarded pointer then reads as null.
    QPointer<QWidget> caller(context);
    const bool known = settings->hasPin();
    if (!caller)
        co_return false;
    if (!known)
        co_return true;
    Navigator *nav = Navigator::of(caller);
    if (!nav) {
        qWarning().noquote() << "[PIN] No navigator to show the lock in";
        co_return false;
    }

    auto *screen = new PinVerificationScreen(settings);
    screen->setFadeIn(true);
    auto *relay = new AnswerRelay;
    connect(screen, &PinVerificationScreen::finished, relay, &AnswerRelay::answered);
    // Covers a screen removed without an answer. The connection is queued, so after a normal close
    // this false arrives behind the real answer, and it is dropped if the relay has been deleted
    // by then.
    connect(
        screen, &QObject::destroyed, relay, [relay] { emit relay->answered(false); }, Qt::QueuedConnection);
    nav->push(AppRoutes::pinVerification, screen);
    const bool accepted = co_await qCoro(relay, &AnswerRelay::answered);
    // The relay has no parent, so it is released here, and deferred in case its signal is still
    // being delivered.
    relay->deleteLater();
    // An accepted PIN is of no use to a caller that no longer exists, so that case gives false
    // too.
    co_return accepted &&caller;
}

#include "PinVerificationScreen.moc"
