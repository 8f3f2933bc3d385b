#pragma once

#include "core/models/AppUpdateInfo.h"
#include "widgets/AppDialog.h"

#include <QUrl>

#include <functional>

class DialogPrimaryButton;
class DialogSecondaryButton;

// Announces a newer published version: its number, what is new, and a button
// that opens the download address in the system's browser. A required update
// cannot be dismissed: no "Later", no backdrop tap, no Escape, and the dialog
// stays after the download has been opened.
class AppUpdateDialog : public AppDialog
{
    Q_OBJECT
public:
    AppUpdateDialog(QWidget *parent, const AppUpdateInfo &info);

    // Opens the dialog over the window of `parent` when `info.available` and
    // resumes once it is closed; does nothing otherwise.
    static QCoro::Task<> present(QWidget *parent, AppUpdateInfo info);
    using AppDialog::show;

    // Opens an address outside the program (the system's URL opener by default).
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpenerForTesting(UrlOpener opener);

    DialogPrimaryButton *downloadButton() const { return m_download; }
    DialogSecondaryButton *laterButton() const { return m_later; }

private:
    void download();

    AppUpdateInfo m_info;
    DialogPrimaryButton *m_download = nullptr;
    DialogSecondaryButton *m_later = nullptr;
};
