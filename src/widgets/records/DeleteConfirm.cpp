/*
 * Forwards the question to the shared ConfirmDialog with the trash icon; the strings are taken by
 * value and moved into that call.
 */
#include "widgets/records/DeleteConfirm.h"

#include "widgets/ConfirmDialog.h"

namespace DeleteConfirm {

QCoro::Task<bool> ask(QWidget *parent, QString title, QString message, QString confirmText, QString cancelText)
{
    co_return co_await ConfirmDialog::ask(parent, std::move(title), std::move(message), std::move(confirmText),
                                          std::move(cancelText), true, AppIcons::Name::Trash);
}

} // namespace DeleteConfirm
