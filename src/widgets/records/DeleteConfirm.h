#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

class QWidget;

// The delete question of the record tabs, on the shared confirm dialog: a red
// bin, the title, the message, "Cancel" and a red confirm button. True only for
// the confirm button; cancel and dismissal are false.
//
//   if (!co_await DeleteConfirm::ask(this, "Delete Member?", message))
//       co_return;
namespace DeleteConfirm {

QCoro::Task<bool> ask(QWidget *parent, QString title, QString message,
                      QString confirmText = QCoreApplication::translate("DeleteConfirm", "Delete"),
                      QString cancelText = QCoreApplication::translate("DeleteConfirm", "Cancel"));

} // namespace DeleteConfirm
