#pragma once

#include "widgets/AppDialog.h"
#include "widgets/AppIcons.h"

#include <optional>

// The small question and alert box of the program, in the AppDialog frame: an
// optional icon in a tinted circle, a title and a message, centred, and the
// buttons. Answer it by its buttons (object names "confirmAccept" and
// "confirmCancel"); tapping outside or Escape counts as cancel.
//
//   if (!co_await ConfirmDialog::ask(this, "Delete Expense?", "This action cannot be undone.",
//                                    "DELETE", "Cancel", true, AppIcons::Name::Trash))
//       co_return;
class ConfirmDialog : public AppDialog
{
    Q_OBJECT
public:
    // True for the confirm button; false for cancel or dismissal. A destructive
    // question gets a red confirm button (and a red icon).
    static QCoro::Task<bool> ask(QWidget *parent, QString title, QString message, QString confirmText = tr("Confirm"),
                                 QString cancelText = tr("Cancel"), bool destructive = false,
                                 std::optional<AppIcons::Name> icon = std::nullopt);
    // A message with one button; resumes when it is closed in any way.
    static QCoro::Task<> alert(QWidget *parent, QString title, QString message, QString okText = tr("OK"),
                               std::optional<AppIcons::Name> icon = std::nullopt);

    // For callers that need the box itself (tests, custom colours); cancelText
    // empty gives the one-button alert.
    ConfirmDialog(QWidget *parent, const QString &title, const QString &message, const QString &confirmText,
                  const QString &cancelText, bool destructive, std::optional<AppIcons::Name> icon);
};
