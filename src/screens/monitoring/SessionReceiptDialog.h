#pragma once

#include "core/models/ClubSettingsModel.h"
#include "widgets/AppDialog.h"
#include "screens/monitoring/model/SessionReceipt.h"

#include <QCoroTask>

class DialogPrimaryButton;
class ReceiptPrinterProvider;
class DialogSecondaryButton;

// "Session Completed": the summary the staff see once a ticket is paid. It shows
// what it is given and changes nothing. "Print Receipt" closes it and opens the
// paper preview (ThermalReceiptPreviewDialog) with the same session.
class SessionReceiptDialog : public AppDialog
{
    Q_OBJECT
public:
    SessionReceiptDialog(QWidget *parent, SessionReceipt receipt);

    // Opens the summary over the window of `parent` and, when the staff ask for
    // it, the print preview after it. Resumes once both are closed. `club` is the
    // club's profile as the settings state holds it (empty when not loaded);
    // `printing` prints from the preview.
    static QCoro::Task<> present(QWidget *parent, SessionReceipt receipt, ClubSettingsModel club,
                                 ReceiptPrinterProvider *printing);

    DialogPrimaryButton *printButton() const { return m_print; }
    DialogSecondaryButton *closeActionButton() const { return m_closeAction; }

private:
    QWidget *buildContent();

    SessionReceipt m_receipt;
    DialogPrimaryButton *m_print = nullptr;
    DialogSecondaryButton *m_closeAction = nullptr;
};
