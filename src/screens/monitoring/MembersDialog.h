#pragma once

#include "core/models/MemberModel.h"
#include "screens/monitoring/ListPickerDialog.h"

#include <QPointer>

#include <optional>

class DialogPrimaryButton;
class MemberProvider;

// "Assign Member": the club's members as tiles; a tap chooses one, "Assign"
// answers it. Members who owe money show it, and choosing one says so.
class MembersDialog : public ListPickerDialog
{
    Q_OBJECT
public:
    static QCoro::Task<std::optional<MemberModel>> pick(QWidget *parent, MemberProvider *members);

    MembersDialog(QWidget *parent, MemberProvider *members);
    void choose(qint64 memberId);
    std::optional<MemberModel> chosen() const;

private:
    void rebuild();

    QPointer<MemberProvider> m_members;
    std::optional<qint64> m_chosenId;
    DialogPrimaryButton *m_assign;
};
