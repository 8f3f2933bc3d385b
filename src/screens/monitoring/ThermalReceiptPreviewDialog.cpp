/*
 * Previews a receipt on a paper-like panel and sends it to the printer on request. The constructor
 * builds header, paper and footer and then enters the Ready state; a press on Print goes through
 * startPrint() to the coroutine print(), which moves the state to Printing and on to Printed or
 * Failed. setState() is the one place that turns a state into button, status line and failure box.
 * The print job works on copies, so it can go on after the dialog has been closed, and present()
 * deletes the dialog once it closes.
 */
#include "screens/monitoring/ThermalReceiptPreviewDialog.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/AppIcons.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDebug>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace {

const QColor kPanel(0x0D, 0x13, 0x21);
const QColor kPaper(0xFB, 0xF9, 0xF4);
const QColor kPaperInk(0x1F, 0x29, 0x37);
const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kMuted(0x94, 0xA3, 0xB8);
const QColor kFailure(0xF8, 0x71, 0x71);

// A fixed-width face, so that rules and figures made of characters keep their spacing.
QFont paperFont(bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// The green "Print" button of the footer: a printer icon and "Print", or a small
// spinner and "Printing..." while busy.
class PrintButton : public QAbstractButton
{
public:
    explicit PrintButton(QWidget *parent)
        : QAbstractButton(parent)
        , m_spin(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("previewPrintButton"));
        setText(QCoreApplication::translate("ThermalReceiptPreviewDialog", "Print"));
        setCursor(Qt::PointingHandCursor);
        setFont(AppTextStyles::font(14, QFont::DemiBold));
        m_spin->setStartValue(0.0);
        m_spin->setEndValue(360.0);
        m_spin->setDuration(900);
        // Loops until stop() is called: one turn in 900 ms, with the value changes repainting the
        // button.
        m_spin->setLoopCount(-1);
        connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    void setBusy(bool busy)
    {
        // Text, enabled state and animation change together here. A disabled button takes no mouse
        // presses, which keeps a second click out while printing.
        m_busy = busy;
        setText(busy ? QStringLiteral("Printing...")
                     : QCoreApplication::translate("ThermalReceiptPreviewDialog", "Print"));
        setEnabled(!busy);
        if (busy)
            m_spin->start();
        else
            m_spin->stop();
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        // Measured with the busy text in both states, so the width stays the same when printing
        // starts: the text, 16 for the icon, 8 for the gap and 32 for the sides.
        return QSize(fontMetrics().horizontalAdvance(QStringLiteral("Printing...")) + 16 + 8 + 32, 38);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = kGreen;
        if (m_busy)
            fill.setAlphaF(0.55);
        else if (underMouse())
            fill = QColor(0x0E, 0xA5, 0x72);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(rect(), 10, 10);

        const int iconSize = 16;
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int total = iconSize + 8 + textWidth;
        // Icon, gap and text are centred as one block: in a width of 130, a text of 34 makes a
        // block of 58 that starts at 36.
        const int left = (width() - total) / 2;
        const QRect iconRect(left, (height() - iconSize) / 2, iconSize, iconSize);
        if (m_busy) {
            p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign
            // makes the spinner turn clockwise: at 90 degrees the start is -1440, and the arc
            // spans 270 degrees, leaving a quarter open.
            const int startAngle = int(-m_spin->currentValue().toDouble() * 16);
            p.drawArc(iconRect.adjusted(2, 2, -2, -2), startAngle, 270 * 16);
        } else {
            p.drawPixmap(iconRect,
                         AppIcons::pixmap(AppIcons::Name::ReceiptPrinter, Qt::white, iconSize, devicePixelRatioF()));
        }
        p.setPen(Qt::white);
        p.setFont(font());
        // right() of a QRect is its last pixel, left + 15 here, so 9 more leaves the gap of 8. The
        // text box is 2 px wider than measured, which gives the last letter some room.
        p.drawText(QRect(iconRect.right() + 9, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

    // paintEvent() asks underMouse(), so entering and leaving have to trigger a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QVariantAnimation *m_spin;
    bool m_busy = false;
};

QLabel *paperLine(const QString &text, QWidget *parent, Qt::Alignment align = Qt::AlignHCenter, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setFont(paperFont(bold));
    l->setAlignment(align | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(kPaperInk.name()));
    // Centred lines may wrap; for the other alignments the caller turns wrapping on where a label
    // needs it.
    l->setWordWrap(align == Qt::AlignHCenter);
    return l;
}

} // namespace

ThermalReceiptPreviewDialog::ThermalReceiptPreviewDialog(QWidget *parent, SessionReceipt receipt,
                                                         ClubSettingsModel club, ReceiptPrinterProvider *printing,
                                                         PrinterSettings printer)
    : AppDialog(parent)
    , m_receipt(std::move(receipt))
    , m_club(std::move(club))
    , m_printing(printing)
    , m_printer(std::move(printer))
{
    setObjectName(QStringLiteral("thermalReceiptPreviewDialog"));
    setWindowTitle(tr("Receipt Preview"));
    setMaxWidth(380);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("previewBody"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildPaper());
    layout->addWidget(buildFooter());
    setContent(body);
    // The preview is a dark card from edge to edge: no padding around its parts.
    if (QWidget *pad = body->parentWidget(); pad && pad->layout())
        pad->layout()->setContentsMargins(0, 0, 0, 0);

    // Run now and again after a theme change, so that the panel keeps its dark colour.
    const auto paint = [this] {
        frame()->setStyleSheet(
            QStringLiteral("QFrame#dialogFrame { background-color: %1; border-radius: 16px; }").arg(kPanel.name()));
    };
    paint();
    connect(&AppTheme::instance(), &AppTheme::changed, this, paint);
    // Comes last, since setState() uses the button and labels that buildFooter() has created.
    setState(State::Ready);
}

QWidget *ThermalReceiptPreviewDialog::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("previewHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 14, 12, 12);
    row->setSpacing(10);

    auto *icon = new QLabel(header);
    icon->setPixmap(AppIcons::pixmap(AppIcons::Name::ReceiptLines, kGreen, 20));
    row->addWidget(icon);
    auto *title = new QLabel(tr("Receipt Preview"), header);
    title->setObjectName(QStringLiteral("previewTitle"));
    title->setFont(AppTextStyles::font(15, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(title);

    // Only the log-only printer is a debug run; a real printer needs no tag.
    if (!m_printer.isReal()) {
        auto *tag = new QLabel(tr("DEBUG MODE"), header);
        tag->setObjectName(QStringLiteral("previewDebugTag"));
        tag->setFont(AppTextStyles::font(9, QFont::Bold, 0.6));
        tag->setStyleSheet(
            QStringLiteral("color: #F59E0B; background: rgba(245, 158, 11, 0.16);"
                           " border: 1px solid rgba(245, 158, 11, 0.5); border-radius: 5px; padding: 2px 6px;"));
        row->addWidget(tag);
    }
    row->addStretch();

    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("previewCloseIcon"));
    close->setToolTip(tr("Close"));
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(AppIcons::icon(AppIcons::Name::Close, kMuted, 18));
    close->setIconSize(QSize(18, 18));
    close->setFixedSize(30, 30);
    close->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 8px; }"
                                        "QToolButton:hover { background: rgba(255, 255, 255, 0.08); }"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close);
    return header;
}

// Turns the receipt's document into labels, one line after the other, in a scroll area. The input
// comes from the same printInput() call that print() makes, so preview and print start from the
// same data, here with the preview options.
QWidget *ThermalReceiptPreviewDialog::buildPaper()
{
    auto *holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(14, 0, 14, 0);

    auto *scroll = new QScrollArea(holder);
    scroll->setObjectName(QStringLiteral("previewPaperScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border-radius: 6px; }").arg(kPaper.name()));

    auto *paper = new QWidget;
    paper->setObjectName(QStringLiteral("previewPaper"));
    paper->setStyleSheet(QStringLiteral("QWidget#previewPaper { background: %1; }").arg(kPaper.name()));
    auto *lines = new QVBoxLayout(paper);
    lines->setContentsMargins(16, 16, 16, 18);
    lines->setSpacing(2);

    const auto centred = [&](const QString &text, bool bold = false) {
        lines->addWidget(paperLine(text, paper, Qt::AlignHCenter, bold));
    };
    const auto left = [&](const QString &text, bool bold = false) {
        lines->addWidget(paperLine(text, paper, Qt::AlignLeft, bold));
    };
    // paperLine() turns wrapping on for centred text; a rule has to stay on one line, so it goes
    // off again.
    const auto divider = [&](const QString &rule) {
        auto *l = paperLine(rule, paper, Qt::AlignHCenter);
        l->setWordWrap(false);
        l->setMinimumWidth(0);
        lines->addWidget(l);
    };
    // The label takes the free width and wraps, while the value stays on one line at the top
    // right, so a long label does not break up a figure.
    const auto row = [&](const QString &label, const QString &value, bool bold = false) {
        auto *r = new QHBoxLayout;
        r->setSpacing(8);
        auto *l = paperLine(label, paper, Qt::AlignLeft, bold);
        l->setWordWrap(true);
        r->addWidget(l, 1);
        if (!value.isEmpty()) {
            auto *v = paperLine(value, paper, Qt::AlignRight, bold);
            v->setWordWrap(false);
            r->addWidget(v, 0, Qt::AlignRight | Qt::AlignTop);
        }
        lines->addLayout(r);
    };
    const ReceiptDocument document =
        ReceiptPrinterProvider::document(m_receipt.printInput(m_club), ReceiptDocument::Options::preview());
    for (const ReceiptLine &line : document.lines()) {
        switch (line.kind) {
        case ReceiptLine::Kind::Centred:
            centred(line.text, line.strong);
            break;
        case ReceiptLine::Kind::Left:
            left(line.text, line.strong);
            break;
        case ReceiptLine::Kind::Row:
            // A row without a figure (the payment) reads as a plain line.
            if (line.value.isEmpty())
                left(line.text, line.strong);
            else
                row(line.text, line.value, line.strong);
            break;
        case ReceiptLine::Kind::Rule:
            divider(line.text);
            break;
        case ReceiptLine::Kind::Blank:
            lines->addSpacing(paperFont().pixelSize());
            break;
        }
    }

    scroll->setWidget(paper);
    // As tall as the paper, up to 500 px; beyond that the paper scrolls.
    scroll->setFixedHeight(qMin(500, paper->sizeHint().height()));
    holderLayout->addWidget(scroll);
    return holder;
}

// Builds the failure box above a row with status, Close and Print. It sets m_failure,
// m_failureText, m_status and m_printButton, which setState() uses without a null check.
QWidget *ThermalReceiptPreviewDialog::buildFooter()
{
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("previewFooter"));
    auto *column = new QVBoxLayout(footer);
    column->setContentsMargins(18, 12, 14, 14);
    column->setSpacing(10);

    // Why the last print failed, across the whole footer so that a long reason
    // (an address, a device path) stays readable.
    m_failure = new QWidget(footer);
    m_failure->setObjectName(QStringLiteral("previewFailure"));
    m_failure->setAttribute(Qt::WA_StyledBackground);
    m_failure->setStyleSheet(QStringLiteral("QWidget#previewFailure { background: rgba(239, 68, 68, 0.12);"
                                            " border: 1px solid rgba(239, 68, 68, 0.45); border-radius: 8px; }"));
    auto *failureRow = new QHBoxLayout(m_failure);
    failureRow->setContentsMargins(10, 8, 10, 8);
    failureRow->setSpacing(8);
    auto *failureIcon = new QLabel(m_failure);
    failureIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, kFailure, 16));
    failureIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    failureRow->addWidget(failureIcon, 0, Qt::AlignTop);
    m_failureText = new QLabel(m_failure);
    m_failureText->setObjectName(QStringLiteral("previewFailureText"));
    m_failureText->setFont(AppTextStyles::font(12));
    m_failureText->setWordWrap(true);
    m_failureText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failureText->setStyleSheet(QStringLiteral("color: #FCA5A5; background: transparent; border: none;"));
    failureRow->addWidget(m_failureText, 1);
    // Without this the box would appear together with the dialog; setState() shows it on a
    // failure.
    m_failure->hide();
    column->addWidget(m_failure);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    column->addLayout(row);

    m_status = new QLabel(footer);
    m_status->setObjectName(QStringLiteral("previewStatus"));
    m_status->setFont(AppTextStyles::font(11));
    m_status->setWordWrap(true);
    row->addWidget(m_status, 1);

    auto *close = new QPushButton(tr("Close"), footer);
    close->setObjectName(QStringLiteral("previewCloseButton"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFlat(true);
    close->setFont(AppTextStyles::font(13, QFont::DemiBold));
    close->setStyleSheet(QStringLiteral("QPushButton { color: #CBD5E1; background: transparent; border: none;"
                                        " padding: 8px 10px; min-height: 0; }"
                                        "QPushButton:hover { color: white; }"));
    // Close stays enabled during a print; the job then goes on without the dialog.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignVCenter);

    auto *print = new PrintButton(footer);
    connect(print, &QAbstractButton::clicked, this, &ThermalReceiptPreviewDialog::startPrint);
    // setState() casts this back to PrintButton without a check, so no other kind of button may be
    // stored here.
    m_printButton = print;
    row->addWidget(print, 0, Qt::AlignVCenter);
    return footer;
}

QString ThermalReceiptPreviewDialog::statusText() const
{
    return m_status ? m_status->text() : QString();
}

QString ThermalReceiptPreviewDialog::failureText() const
{
    return m_failureText ? m_failureText->text() : QString();
}

// Applies a state to the widgets. The failure text is used for Failed and dropped for the other
// states, so an old reason does not linger when a new attempt starts.
void ThermalReceiptPreviewDialog::setState(State state, const QString &failure)
{
    m_state = state;
    static_cast<PrintButton *>(m_printButton)->setBusy(state == State::Printing);
    QString text;
    QColor color = kMuted;
    switch (state) {
    // While printing, the line goes on naming the target; the button shows the progress.
    case State::Ready:
    case State::Printing:
        text = m_printer.isReal() ? QStringLiteral("Printer: ") + m_printer.describe()
                                  : QStringLiteral("Debug: prints to console");
        break;
    case State::Printed:
        text = m_printer.isReal() ? QStringLiteral("✅ Sent to printer") : QStringLiteral("✅ Sent to console log");
        color = QColor(0x6E, 0xE7, 0xB7);
        break;
    case State::Failed:
        text = QStringLiteral("Print failed");
        color = kFailure;
        break;
    }
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    const bool failed = state == State::Failed;
    m_failureText->setText(failed ? failure : QString());
    // True just when the visibility has to change: hidden and now failed, or shown and no longer
    // failed. Going from Ready to Printing leaves the box hidden and skips the new layout.
    if (m_failure->isHidden() == failed) {
        m_failure->setVisible(failed);
        setMaxWidth(380); // lays the card out again for the taller footer
    }
}

void ThermalReceiptPreviewDialog::startPrint()
{
    // One job per press: the button is disabled while printing, and a press that
    // still slips through (a queued click) finds the job running and does nothing.
    if (m_state == State::Printing || m_state == State::Printed)
        return;
    // Reached from Ready and from Failed, so a failed print can be tried again, while a printed
    // receipt cannot be sent twice in the second before the dialog closes. The task is not
    // awaited, so print() has to deal with its own errors.
    print();
}

QCoro::Task<> ThermalReceiptPreviewDialog::print()
{
    const QPointer<ThermalReceiptPreviewDialog> self(this);
    // Runs before the first wait, so startPrint() already sees Printing when a queued click
    // arrives.
    setState(State::Printing);
    // The input, settings and provider pointer are copied into the coroutine's frame. The dialog
    // may be destroyed during the wait, and its members could not be read then.
    const SessionReceiptInput input = m_receipt.printInput(m_club);
    const PrinterSettings printer = m_printer;
    const QPointer<ReceiptPrinterProvider> printing = m_printing;

    PrintResult result;
    // A missing provider is thrown as an error, so it takes the same way as a failed job: logged,
    // then shown in the failure box.
    try {
        if (!printing)
            throw std::runtime_error("no receipt printer in this window");
        result = co_await printing->printReceipt(input, printer);
    } catch (const std::exception &e) {
        // Started without being awaited: nothing above would ever see this.
        qWarning().noquote() << "[PRINTER] ❌ Print job failed:" << e.what();
        result = PrintResult{false, QStringLiteral("Printing failed: ") + QString::fromUtf8(e.what())};
    }
    // From here on members are used, so the dialog must still exist. If it has gone, the coroutine
    // ends and printFinished is not emitted.
    if (!self)
        co_return;
    emit printFinished(result);
    if (!result.success) {
        setState(State::Failed, result.message);
        co_return;
    }
    setState(State::Printed);
    // Leaves the success message readable for a second. During that time the user may close the
    // dialog or it may be destroyed, hence both tests before accept().
    co_await QCoro::sleepFor(std::chrono::seconds(1));
    if (self && self->isVisible())
        self->accept();
}

QCoro::Task<> ThermalReceiptPreviewDialog::present(QWidget *parent, SessionReceipt receipt, ClubSettingsModel club,
                                                   ReceiptPrinterProvider *printing)
{
    // Held by a QPointer because the parent can delete the dialog while it is open; the pointer is
    // then null and deleteLater() is skipped.
    const QPointer<ThermalReceiptPreviewDialog> preview =
        new ThermalReceiptPreviewDialog(parent, std::move(receipt), std::move(club), printing);
    co_await preview->openAndWait();
    if (preview)
        preview->deleteLater();
}
