#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <optional>

class DialogPrimaryButton;
class DialogSecondaryButton;
class QAbstractButton;
class QFrame;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The one dialog frame of the program: a white card (the scheme's surface when
// dark) with rounded corners and a
// soft shadow over the whole window, dimmed behind it. Header (title, optional
// subtitle, optional close button), a divider, the content in a vertically
// scrolling area and, when actions were added, a divider and a right-aligned
// row of footer buttons.
//
// It is a frameless, window-modal, translucent QDialog laid exactly over the
// window of its parent: the dimmed backdrop is its own painting, input to the
// window beneath (shortcuts included) is blocked by the modality, and it works
// the same on the offscreen platform the tests use.
//
// Never exec() it. Open it and wait for the answer, then let it go:
//
//   auto *dialog = new AppDialog(this);
//   dialog->setTitle("Create New Table");
//   …
//   const int result = co_await dialog->openAndWait();
//   dialog->deleteLater();
//
// Tapping the backdrop or pressing Escape rejects it unless setDismissible(false).
class AppDialog : public QDialog
{
    Q_OBJECT
public:
    // `parent` is any widget of the window the dialog covers.
    explicit AppDialog(QWidget *parent);
    ~AppDialog() override;

    void setTitle(const QString &title);
    QString title() const;
    // One line under the title; empty hides it.
    void setSubtitle(const QString &subtitle);
    // Takes ownership; shown in the scrolling area with 24 px side margins.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }
    // The cross at the right of the title; it rejects the dialog. Hidden by default.
    void setCloseButtonVisible(bool visible);
    QAbstractButton *closeButton() const;
    // Maximum width of the card in logical pixels (default 480).
    void setMaxWidth(int width);
    // Whether a tap on the backdrop or Escape rejects the dialog (default true).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }

    // Fits the frame to the content as it is now and scrolls the content so that
    // `widget` (a control inside it, such as a message that just appeared) is in
    // view.
    void bringIntoView(QWidget *widget);

    // Footer buttons, right-aligned in the order added, 8 px apart.
    void addFooterWidget(QWidget *widget);
    DialogPrimaryButton *addPrimaryButton(const QString &text);
    DialogSecondaryButton *addSecondaryButton(const QString &text);

    // Opens the dialog (window-modal, no nested event loop) and resumes with the
    // result code once it is finished. Should the dialog be destroyed before
    // answering, the result is Rejected. The caller owns the dialog and deletes
    // it (deleteLater) after the answer.
    QCoro::Task<int> openAndWait();

    // The card itself (object name "dialogFrame").
    QFrame *frame() const { return m_frame; }

    // What a save answers: nothing once the change is stored; otherwise why it
    // was not, in words for the staff.
    using SaveOutcome = std::optional<QString>;
    using Save = std::function<QCoro::Task<SaveOutcome>()>;

    // A save that answers at once (the store said yes or no right away).
    static QCoro::Task<SaveOutcome> answered(SaveOutcome outcome);
    // Whether a save runs (see saveAndClose).
    bool isSaving() const { return m_saving; }
    // The message of the last save that failed, as shown over the buttons;
    // empty when none is shown.
    QString saveFailure() const;

    // Tests decide whether the window system shows through translucent windows
    // (nothing: ask it, as the program does).
    static void setCompositingForTesting(std::optional<bool> composites);

protected:
    // Saves, then closes. While `save` runs, `button` spins and every other way
    // out is shut (the footer's other buttons, the cross, the backdrop, Escape).
    // Stored: the dialog is accepted. Not stored: it stays open with whatever was
    // typed, its buttons work again, and "Not saved: " and the reason stand over
    // them. True once stored; false otherwise, and at once while a save runs.
    QCoro::Task<bool> saveAndClose(DialogPrimaryButton *button, Save save);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Dims the window behind the card with black at `alpha` (0..255). Where the
    // window system cannot show through a translucent window (X11 without a
    // compositing manager) it paints a still picture of that window first, so
    // the screen behind is dimmed rather than blacked out.
    void paintBackdrop(QPainter &painter, int alpha);

private:
    void setSaveFailure(const QString &text);
    void coverParentWindow();
    void takeBackdropPicture();
    void placeFrame();
    void refreshHeader();
    void restyle();

    QPointer<QWidget> m_window;
    QFrame *m_frame;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QAbstractButton *m_close;
    QFrame *m_headerDivider;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    QWidget *m_saveFailure;
    QLabel *m_saveFailureText;
    QFrame *m_footerDivider;
    QWidget *m_footer;
    QHBoxLayout *m_footerLayout;
    int m_maxWidth = 480;
    bool m_dismissible = true;
    bool m_saving = false;
    QPixmap m_backdrop;
};
