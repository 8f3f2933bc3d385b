#pragma once

#include "core/models/ClubSettingsModel.h"
#include "providers/ReceiptPrinterProvider.h"
#include "widgets/AppDialog.h"
#include "screens/monitoring/model/SessionReceipt.h"

#include <QCoroTask>
#include <QPointer>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The paper preview of a session receipt with its "Print" button. Printing runs
// the receipt printer's job on this run's printer; while it runs
// the button is busy and a second press does nothing. After a good print the
// preview closes itself a second later; after a failed one it stays open with
// the reason in its footer, and "Print" may be pressed again.
class ThermalReceiptPreviewDialog : public AppDialog
{
    Q_OBJECT
public:
    enum class State { Ready, Printing, Printed, Failed };

    ThermalReceiptPreviewDialog(QWidget *parent, SessionReceipt receipt, ClubSettingsModel club,
                                ReceiptPrinterProvider *printing, PrinterSettings printer = PrinterSettings::current());

    // Opens the preview over the window of `parent`; resumes once it is closed.
    static QCoro::Task<> present(QWidget *parent, SessionReceipt receipt, ClubSettingsModel club,
                                 ReceiptPrinterProvider *printing);

    State state() const { return m_state; }
    // The footer's status at the left: "Debug: prints to console", "✅ Sent to
    // console log", "Printer: …", "✅ Sent to printer" or "Print failed".
    QString statusText() const;
    // Why the last print failed (shown above the buttons); empty otherwise.
    QString failureText() const;

signals:
    void printFinished(const PrintResult &result);

private:
    QWidget *buildHeader();
    QWidget *buildPaper();
    QWidget *buildFooter();
    void setState(State state, const QString &failure = QString());
    void startPrint();
    QCoro::Task<> print();

    SessionReceipt m_receipt;
    ClubSettingsModel m_club;
    QPointer<ReceiptPrinterProvider> m_printing;
    PrinterSettings m_printer;
    State m_state = State::Ready;
    QLabel *m_status = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QAbstractButton *m_printButton = nullptr;
};
