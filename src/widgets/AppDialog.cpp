/*
 * Shows a card over a dimmed copy of the parent window's area and hands its answer to a waiting
 * coroutine. The dialog itself is as large as the parent window; the card is a child frame placed
 * by hand, so whatever changes its contents or the dialog's size has to end in placeFrame(). An
 * event filter follows the parent window's geometry and the content's layout requests. While
 * saveAndClose() runs, the other buttons and the ways to dismiss the dialog are shut, and a failed
 * save opens them again with the reason shown above the footer.
 */
#include "widgets/AppDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtDebug>

#if defined(TAVREL_HAVE_XCB) && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

constexpr int sideGap = 24; // between the card and the window's left and right edges
constexpr int verticalGap = 32; // and its top and bottom edges
constexpr int contentMargin = 24;

// Height a widget wants at a width, honouring word-wrapped text.
int wantedHeight(QWidget *widget, int width)
{
    // isHidden() tells an explicit hide() from a widget that is merely not on screen yet, so the
    // card can be measured before the dialog is shown.
    if (!widget || widget->isHidden())
        return 0;
    // Wrapped text has no single height: a label that needs one line at 480 pixels may need three
    // at 200, so the width is passed on where the widget supports it.
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // A plain widget (the 1 px dividers) has no size hint (-1): its fixed height counts.
    return qBound(widget->minimumHeight(), qMax(wanted, widget->minimumSizeHint().height()), widget->maximumHeight());
}

// Carries the dialog's answer to the waiting coroutine. It lives apart from the
// dialog so that a dialog destroyed before answering still wakes the waiter.
class ResultRelay : public QObject
{
    Q_OBJECT
signals:
    void answered(int result);
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// The parent's top-level window is used, so a dialog opened from a small nested widget still
// covers the whole window. Without a parent there is no window to follow and nothing to cover.
AppDialog::AppDialog(QWidget *parent)
    : QDialog(parent ? parent->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog)
    , m_window(parent ? parent->window() : nullptr)
    , m_frame(new QFrame(this))
    , m_header(new QWidget(m_frame))
    , m_title(new QLabel(m_header))
    , m_subtitle(new QLabel(m_header))
    , m_close(new QToolButton(m_header))
    , m_headerDivider(divider(m_frame))
    , m_scroll(new QScrollArea(m_frame))
    , m_saveFailure(new QWidget(m_frame))
    , m_saveFailureText(new QLabel)
    , m_footerDivider(divider(m_frame))
    , m_footer(new QWidget(m_frame))
    , m_footerLayout(new QHBoxLayout(m_footer))
{
    setObjectName(QStringLiteral("appDialog"));
    // Leaves the area around the card see-through, so that the translucent black from paintEvent()
    // dims what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::WindowModal);
    setModal(true);

    m_frame->setObjectName(QStringLiteral("dialogFrame"));
    m_frame->setAttribute(Qt::WA_StyledBackground);
    auto *shadow = new QGraphicsDropShadowEffect(m_frame);
    shadow->setBlurRadius(40);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 70));
    m_frame->setGraphicsEffect(shadow);

    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setFont(AppTextStyles::font(18, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    m_subtitle->setFont(AppTextStyles::font(13));
    m_subtitle->hide();

    m_close->setObjectName(QStringLiteral("dialogCloseButton"));
    m_close->setToolTip(tr("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFixedSize(32, 32);
    m_close->setIconSize(QSize(18, 18));
    m_close->hide();
    // Closing this way goes through reject(), so openAndWait() receives Rejected just as it does
    // after Escape.
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(contentMargin, 20, 16, 16);
    headerLayout->setSpacing(12);
    headerLayout->addLayout(titles, 1);
    headerLayout->addWidget(m_close, 0, Qt::AlignTop);

    m_scroll->setObjectName(QStringLiteral("dialogContentArea"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area paints nothing of its own; the card's themed colour shows through, and
    // restyle() needs to colour only the frame.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    m_scroll->viewport()->setAutoFillBackground(false);

    // Why the last save failed: a pale red box over the buttons, outside the
    // scrolling content so it is in view whatever was scrolled.
    m_saveFailure->setObjectName(QStringLiteral("dialogSaveFailure"));
    auto *failureLayout = new QVBoxLayout(m_saveFailure);
    failureLayout->setContentsMargins(contentMargin, 0, contentMargin, 14);
    auto *failureBox = new QFrame(m_saveFailure);
    failureBox->setObjectName(QStringLiteral("dialogSaveFailureBox"));
    // The selector names the box, because a bare border rule would also be inherited by the icon
    // and the text label inside it.
    failureBox->setStyleSheet(QStringLiteral("QFrame#dialogSaveFailureBox { background: #FEF2F2;"
                                             " border: 1px solid #FECACA; border-radius: 10px; }"));
    auto *failureRow = new QHBoxLayout(failureBox);
    failureRow->setContentsMargins(12, 10, 12, 10);
    failureRow->setSpacing(8);
    auto *failureIcon = new QLabel(failureBox);
    failureIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, QColor(0xEF4444), 16));
    failureIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    failureRow->addWidget(failureIcon, 0, Qt::AlignTop);
    // The label was created without a parent, since the box that owns it exists only from here on.
    m_saveFailureText->setParent(failureBox);
    m_saveFailureText->setObjectName(QStringLiteral("dialogSaveFailureText"));
    m_saveFailureText->setFont(AppTextStyles::font(13, QFont::Medium));
    m_saveFailureText->setStyleSheet(QStringLiteral("color: #B91C1C; background: transparent; border: none;"));
    m_saveFailureText->setWordWrap(true);
    // The reason comes from outside the dialog; as plain text, a "<" in it is shown and not taken
    // for markup.
    m_saveFailureText->setTextFormat(Qt::PlainText);
    failureRow->addWidget(m_saveFailureText, 1);
    failureLayout->addWidget(failureBox);
    m_saveFailure->hide();

    m_footer->setObjectName(QStringLiteral("dialogFooter"));
    m_footerLayout->setContentsMargins(contentMargin, 14, contentMargin, 18);
    m_footerLayout->setSpacing(8);
    // The stretch comes first and takes the spare width, so widgets added later line up at the
    // right in the order they were added.
    m_footerLayout->addStretch(1);
    m_footerDivider->hide();
    m_footer->hide();

    auto *frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(m_header);
    frameLayout->addWidget(m_headerDivider);
    // Only the scroll area stretches, so when the card is capped in height it is the content that
    // gives way, while header, failure box and footer keep their size.
    frameLayout->addWidget(m_scroll, 1);
    frameLayout->addWidget(m_saveFailure);
    frameLayout->addWidget(m_footerDivider);
    frameLayout->addWidget(m_footer);

    refreshHeader();
    restyle();
    connect(&AppTheme::instance(), &AppTheme::changed, this, &AppDialog::restyle);
    if (m_window)
        m_window->installEventFilter(this);
}

// White card with dark slate text in the light scheme; the dark scheme's surface
// in the dark one, so that themed fields inside stay readable.
void AppDialog::restyle()
{
    // Runs once from the constructor and again on each theme change. Colours are written into the
    // style sheets as fixed values, so a part that is left out here would keep the old scheme's
    // colours.
    const AppColorScheme &c = AppTheme::colors();
    m_frame->setStyleSheet(
        QStringLiteral("QFrame#dialogFrame { background-color: %1; border-radius: 20px; }").arg(c.surface.name()));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(c.textPrimary.name()));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(c.textSecondary.name()));
    for (QFrame *line : {m_headerDivider, m_footerDivider})
        line->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(c.border.name()));
    const QColor fill = AppTheme::isDark() ? c.card : QColor(0xF1F5F9);
    m_close->setIcon(AppIcons::icon(AppIcons::Name::Close, c.textSecondary, 18));
    m_close->setStyleSheet(QStringLiteral("QToolButton { background-color: %1; border: none; border-radius: 8px; }"
                                          "QToolButton:hover { background-color: %2; }"
                                          "QToolButton:disabled { background-color: transparent; }")
                               .arg(fill.name(), c.border.name()));
}

AppDialog::~AppDialog() = default;

void AppDialog::setTitle(const QString &title)
{
    m_title->setText(title);
    setWindowTitle(title);
    refreshHeader();
}

QString AppDialog::title() const
{
    return m_title->text();
}

// An empty subtitle is hidden as well as cleared, so that the title is not left with the layout's
// spacing under it.
void AppDialog::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    refreshHeader();
}

void AppDialog::setContent(QWidget *content)
{
    // takeWidget() gives ownership back, so the previous padding widget is deleted here together
    // with the content inside it. A widget passed in earlier is therefore gone after the next call
    // and must not be passed again. On the first call there is nothing to take, and deleting null
    // does nothing.
    delete m_scroll->takeWidget();
    m_content = content;
    if (!content)
        return;
    auto *pad = new QWidget;
    pad->setObjectName(QStringLiteral("dialogContent"));
    auto *layout = new QVBoxLayout(pad);
    layout->setContentsMargins(contentMargin, 20, contentMargin, 20);
    layout->addWidget(content);
    m_scroll->setWidget(pad);
    pad->setAutoFillBackground(false); // setWidget turns it on; the card's colour must show
    // Content that grows while open (an error line under a field, rows arriving)
    // gets a card that grows with it.
    pad->installEventFilter(this);
    placeFrame();
}

void AppDialog::setCloseButtonVisible(bool visible)
{
    m_close->setVisible(visible);
    refreshHeader();
}

QAbstractButton *AppDialog::closeButton() const
{
    return m_close;
}

void AppDialog::setMaxWidth(int width)
{
    m_maxWidth = width;
    placeFrame();
}

// The footer and its divider stay hidden until the first widget arrives, so a dialog without
// buttons has no empty strip at the bottom. The layout takes the widget over as a child of the
// footer, where saveAndClose() looks for buttons to disable.
void AppDialog::addFooterWidget(QWidget *widget)
{
    m_footerLayout->addWidget(widget);
    m_footer->show();
    m_footerDivider->show();
    placeFrame();
}

DialogPrimaryButton *AppDialog::addPrimaryButton(const QString &text)
{
    auto *button = new DialogPrimaryButton(text, m_footer);
    addFooterWidget(button);
    return button;
}

DialogSecondaryButton *AppDialog::addSecondaryButton(const QString &text)
{
    auto *button = new DialogSecondaryButton(text, m_footer);
    addFooterWidget(button);
    return button;
}

// Waits on the relay and not on the dialog, because the dialog may be deleted while the caller
// waits. A normal close delivers its result through finished; a deletion without one delivers
// Rejected. The first answer resumes the waiter, and nothing after the wait touches the dialog.
QCoro::Task<int> AppDialog::openAndWait()
{
    auto *relay = new ResultRelay;
    connect(this, &QDialog::finished, relay, &ResultRelay::answered);
    // Queued: by the time the waiter runs, the dialog's destruction is complete.
    connect(
        this, &QObject::destroyed, relay, [relay] { emit relay->answered(QDialog::Rejected); }, Qt::QueuedConnection);
    // A dialog that is already on screen is only waited for, not opened a second time.
    if (!isVisible())
        open();
    const int result = co_await qCoro(relay, &ResultRelay::answered);
    // Deferred, because this code can be running inside the relay's own signal, and deleting the
    // sender there would pull it away under the emit.
    relay->deleteLater();
    co_return result;
}

// Wraps an outcome that is already known in a task, for a save step that has nothing to wait for.
QCoro::Task<AppDialog::SaveOutcome> AppDialog::answered(SaveOutcome outcome)
{
    co_return outcome;
}

// Asks isHidden() and not isVisible(), so the text is also reported while the dialog itself is not
// on screen.
QString AppDialog::saveFailure() const
{
    return m_saveFailure->isHidden() ? QString() : m_saveFailureText->text();
}

void AppDialog::setSaveFailure(const QString &text)
{
    m_saveFailureText->setText(text);
    m_saveFailure->setVisible(!text.isEmpty());
    // The text has just changed, so the box's layout is brought up to date before placeFrame()
    // measures it; otherwise the card could be sized for the previous text.
    if (m_saveFailure->layout())
        m_saveFailure->layout()->activate();
    placeFrame();
}

// Answers true when the save succeeded and false when it failed or another save is running. The
// save function is taken by value so that it, and whatever it captured, stays alive in this
// coroutine until its task has finished.
QCoro::Task<bool> AppDialog::saveAndClose(DialogPrimaryButton *button, Save save)
{
    // A second press during a save ends here, before any state is touched, so the same data is not
    // saved twice.
    if (m_saving)
        co_return false;
    m_saving = true;
    setSaveFailure(QString());
    // The dialog and its buttons can be deleted during the wait. These pointers then become null,
    // where plain ones would dangle.
    const QPointer<AppDialog> self(this);
    const QPointer<DialogPrimaryButton> spinning(button);
    QList<QPointer<QAbstractButton>> shut;
    // Only buttons that were enabled are remembered. One that was already disabled for its own
    // reason is not in the list, so a failed save does not enable it by mistake.
    for (QAbstractButton *other : m_footer->findChildren<QAbstractButton *>()) {
        if (other != button && other->isEnabled()) {
            other->setEnabled(false);
            shut.append(other);
        }
    }
    // Both values are kept as they were, since a dialog that could not be dismissed before the
    // save must not become dismissible after a failed one.
    const bool closeWasEnabled = m_close->isEnabled();
    const bool dismissible = m_dismissible;
    m_close->setEnabled(false);
    m_dismissible = false;
    if (button)
        button->setLoading(true);

    // Empty means saved and a text means why not. A missing save function leaves it empty and so
    // counts as success.
    SaveOutcome failure;
    try {
        if (save)
            failure = co_await save();
    } catch (const std::exception &e) {
        // An exception is turned into a failure text, so it takes the same path as a reported
        // failure and the dialog does not stay locked.
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = tr("unknown error");
    }
    // With the dialog gone, no member may be touched any more, but the caller still learns whether
    // the data was saved.
    if (!self)
        co_return !failure;
    m_saving = false;
    if (!failure) {
        accept();
        co_return true;
    }
    qWarning().noquote() << QStringLiteral("[DIALOG] %1: not saved: %2").arg(objectName(), *failure);
    // From here on the lock is undone; a button deleted in the meantime is skipped.
    for (const QPointer<QAbstractButton> &other : shut)
        if (other)
            other->setEnabled(true);
    m_close->setEnabled(closeWasEnabled);
    m_dismissible = dismissible;
    if (spinning)
        spinning->setLoading(false);
    // Comes last, and resizes the card to make room for the message.
    setSaveFailure(tr("Not saved: %1").arg(*failure));
    co_return false;
}

// Hides the whole header when title, subtitle and close button are all absent, so that its margins
// take no space. It reads the close button's hidden flag, so callers change that first and call
// this afterwards.
void AppDialog::refreshHeader()
{
    const bool any = !m_title->text().isEmpty() || !m_subtitle->text().isEmpty() || !m_close->isHidden();
    m_header->setVisible(any);
    m_headerDivider->setVisible(any);
    m_title->setVisible(!m_title->text().isEmpty());
}

void AppDialog::coverParentWindow()
{
    // geometry() leaves out the window's own frame, so the title bar stays uncovered.
    if (m_window)
        setGeometry(m_window->geometry());
}

void AppDialog::bringIntoView(QWidget *widget)
{
    // A widget that was just shown or added has no final position until the layout has run.
    // Without this and the placement below, the scroll would aim at the old position.
    if (m_scroll->widget() && m_scroll->widget()->layout())
        m_scroll->widget()->layout()->activate();
    placeFrame();
    if (widget && m_scroll->widget() && m_scroll->widget()->isAncestorOf(widget))
        m_scroll->ensureWidgetVisible(widget, 0, 8);
}

// For example, a 1000 × 600 window with a maximum width of 480 has 952 pixels available, so the
// card is 480 wide. Height is limited to 600 - 2 × 32 = 536: parts that want 700 are cut to 536
// with scrolling allowed, and the card lands at x = 260, y = 32. In a window narrower than the
// gaps the sizes stop at 0 and do not turn negative.
void AppDialog::placeFrame()
{
    const int available = qMax(0, width() - 2 * sideGap);
    const int w = qMin(m_maxWidth, available);
    int h = wantedHeight(m_header, w) + wantedHeight(m_headerDivider, w) + wantedHeight(m_scroll->widget(), w)
            + wantedHeight(m_saveFailure, w) + wantedHeight(m_footerDivider, w) + wantedHeight(m_footer, w);
    const int room = qMax(0, height() - 2 * verticalGap);
    // Decided from the wanted height, before the next line caps it; after the cap h could never
    // exceed the room.
    m_scroll->setVerticalScrollBarPolicy(h > room ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    h = qMin(h, room);
    m_frame->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

bool AppDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A filter sees the event before the content does. Queuing the call lets the content's layout
    // settle first, so the new height is the one measured.
    if (watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &AppDialog::placeFrame, Qt::QueuedConnection);
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        coverParentWindow();
    // Both events are only observed and still reach their targets.
    return QDialog::eventFilter(watched, event);
}

namespace {

// Whether translucent windows show what lies behind them. Only X11 can say no:
// there it takes a compositing manager, which owns the selection
// "_NET_WM_CM_S<screen>".
std::optional<bool> g_compositingForTesting;

// Answers true whenever it cannot find out, as on another platform or without an X11 connection;
// the dialog then relies on real translucency.
bool windowSystemComposites()
{
    if (g_compositingForTesting)
        return *g_compositingForTesting;
#if defined(TAVREL_HAVE_XCB) && QT_CONFIG(xcb)
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    const QByteArray name = "_NET_WM_CM_S0";
    // The caller has to release xcb replies with free(), hence the deleter. The 1 asks for an
    // existing atom only, so the question does not create the name it is looking for.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false; // no compositing manager ever announced itself
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    // The atom can outlast the manager that created it, so its existence is not enough; the
    // selection must also have an owner now.
    return owner && owner->owner != XCB_WINDOW_NONE;
#else
    return true;
#endif
}

} // namespace

// The value applies to all dialogs of the process until it is set again; an empty optional brings
// back the real check.
void AppDialog::setCompositingForTesting(std::optional<bool> composites)
{
    g_compositingForTesting = composites;
}

// Without compositing the see-through area would not show the window behind, so a picture of it is
// taken to be painted instead. grab() renders the window's own widgets, so this separate top-level
// dialog is not in the picture. The old picture is dropped first, so a null one means that none is
// needed.
void AppDialog::takeBackdropPicture()
{
    m_backdrop = QPixmap();
    if (m_window && !windowSystemComposites())
        m_backdrop = m_window->grab();
}

void AppDialog::paintBackdrop(QPainter &painter, int alpha)
{
    // Drawn into the full rectangle, so the picture is scaled if the window is resized while the
    // dialog is open.
    if (!m_backdrop.isNull())
        painter.drawPixmap(rect(), m_backdrop);
    painter.fillRect(rect(), QColor(0, 0, 0, alpha));
}

void AppDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBackdrop(p, 138); // black at 54 %
}

void AppDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeFrame();
}

// The picture is taken afresh each time the dialog is shown. The last placement is needed even
// after covering the window, because an unchanged size brings no resize event.
void AppDialog::showEvent(QShowEvent *event)
{
    takeBackdropPicture();
    coverParentWindow();
    QDialog::showEvent(event);
    placeFrame();
}

// A press beside the card counts as dismissal and is consumed even when dismissal is off. The
// shadow lies outside the frame's geometry, so a press on it counts as outside.
void AppDialog::mousePressEvent(QMouseEvent *event)
{
    if (!m_frame->geometry().contains(event->position().toPoint())) {
        if (m_dismissible)
            reject();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void AppDialog::keyPressEvent(QKeyEvent *event)
{
    // Not passed on to QDialog, which would reject on Escape regardless of m_dismissible and so
    // close the dialog in the middle of a save.
    if (event->key() == Qt::Key_Escape) {
        if (m_dismissible)
            reject();
        event->accept();
        return;
    }
    // QDialog would press a default push button on Return; our footers have none,
    // and Return belongs to the content's fields.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "AppDialog.moc"
