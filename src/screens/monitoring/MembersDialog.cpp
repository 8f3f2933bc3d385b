/*
 * Shows the members as tiles, lets one be chosen and answers that member. Only the id of the
 * choice is kept: a tap on a tile reaches choose(), which stores the id and rebuilds the body, and
 * chosen() looks the member up in the provider each time it is asked. A change in the provider
 * rebuilds the body in the same way, so the marked tile, the balance notice and the Assign button
 * follow the present data. pick() opens the dialog and reads the choice after it closes.
 */
#include "screens/monitoring/MembersDialog.h"

#include "core/theme/AppColorScheme.h"
#include "providers/MemberProvider.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "core/format/MonitoringText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// A member tile that reports a tap.
class MemberTile : public QFrame
{
public:
    MemberTile(std::function<void()> onTap, QWidget *parent)
        : QFrame(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes this tile the receiver of the matching release; left to the
    // default, the event would go on to the parent.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A press that is dragged off the tile and released elsewhere is no tap. The callback
        // leads to rebuild(), which takes this very tile out of the dialog, so it is queued until
        // the mouse event has been handled. With the tile as its context, the call is dropped if
        // the tile is deleted first.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

MembersDialog::MembersDialog(QWidget *parent, MemberProvider *members)
    : ListPickerDialog(parent, 440)
    , m_members(members)
{
    setObjectName(QStringLiteral("membersDialog"));
    setTitle(tr("Assign Member"));
    setSubtitle(tr("Select a member for this session"));

    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_assign = addPrimaryButton(tr("Assign"));
    m_assign->setObjectName(QStringLiteral("assignButton"));
    // The choice is looked up again at the click, so the dialog closes only if the provider still
    // has the member.
    connect(m_assign, &QAbstractButton::clicked, this, [this] {
        if (chosen())
            accept();
    });

    if (m_members)
        connect(m_members, &MemberProvider::changed, this, &MembersDialog::rebuild);
    // Has to come after m_assign is set, because rebuild() enables or disables that button.
    rebuild();
}

// A stored id alone is not yet a choice: without a provider, or when the lookup finds no member,
// the answer is empty although m_chosenId stays set.
std::optional<MemberModel> MembersDialog::chosen() const
{
    if (!m_chosenId || !m_members)
        return std::nullopt;
    return m_members->getById(*m_chosenId);
}

void MembersDialog::choose(qint64 memberId)
{
    m_chosenId = memberId;
    rebuild();
}

// The heading is added in each case, and the scope guard refits the frame on both ways out, the
// early return with spinner or notice as well as the full list. The chosen member is fetched once,
// so the tiles, the button and the notice at the end all speak of the same data.
void MembersDialog::rebuild()
{
    clearBody();
    QWidget *const body = this->body();
    QVBoxLayout *const layout = bodyLayout();
    layout->addWidget(text(tr("Members"), 13, QFont::DemiBold, AppColors::bodyGrey, body));

    // Fits the frame to the tiles once they are all in.
    const auto refit = qScopeGuard([this] { fitToBody(); });
    const QList<MemberModel> members = m_members ? m_members->members() : QList<MemberModel>();
    const auto current = chosen();
    // Set before the early return, so the button also has the right state while the list loads or
    // is empty.
    m_assign->setEnabled(current.has_value());
    if (showLoadingOrEmpty(m_members && m_members->isLoading(), members.isEmpty(),
                           tr("No members found.\nAdd members from Dashboard → Members & Khata."),
                           QStringLiteral("noMembers")))
        return;

    for (const MemberModel &member : members) {
        const qint64 id = member.id().value_or(0);
        const bool on = current && current->id() == member.id();
        auto *tile = new MemberTile([this, id] { choose(id); }, body);
        tile->setObjectName(QStringLiteral("memberTile_%1").arg(id));
        // The first arg() fills in the id, the second then takes the two places left, fill and
        // border, together. The chosen tile gets a green tint and a 1.5px green border, the others
        // the plain fill and a thin divider line.
        tile->setStyleSheet(QStringLiteral("QFrame#memberTile_%1 { background: %2; border: %3; border-radius: 12px; }")
                                .arg(id)
                                .arg(on ? QStringLiteral("rgba(16,185,129,0.10)") : AppColors::shimmerHighlight.name(),
                                     on ? QStringLiteral("1.5px solid #10B981")
                                        : QStringLiteral("1px solid ") + AppColors::lightDivider.name()));
        tile->setMinimumHeight(58);
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        // The circle shows the first letter of the trimmed name in upper case: " ali" gives "A",
        // and a blank name gives "?".
        const QString trimmed = member.name().trimmed();
        auto *avatar = text(trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper(), 15, QFont::Bold,
                            QColor(0x047857), tile);
        avatar->setFixedSize(36, 36);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral("color: #047857; background: #D1FAE5; border-radius: 18px;"));
        h->addWidget(avatar);
        auto *info = new QVBoxLayout;
        info->setSpacing(2);
        info->addWidget(text(member.name(), 14, QFont::DemiBold, AppColors::darkSlate, tile));
        // A missing number and one made only of spaces both end up as empty text, so both show "No
        // phone".
        const QString phone = member.number().value_or(QString()).trimmed();
        info->addWidget(text(phone.isEmpty() ? tr("No phone") : phone, 12, QFont::Normal, QColor(0x64748B), tile));
        h->addLayout(info, 1);
        // Only a balance above 0 is tagged; at 0 or below the tile goes without.
        if (member.currentBalance() > 0) {
            auto *udhar = text(tr("Udhar: ") + monitoringText::whole(member.currentBalance()), 11, QFont::Bold,
                               QColor(0xB45309), tile);
            udhar->setObjectName(QStringLiteral("udharTag_%1").arg(id));
            udhar->setStyleSheet(QStringLiteral("color: #B45309; background: #FEF3C7; border-radius: 6px;"
                                                " padding: 2px 6px;"));
            h->addWidget(udhar);
        }
        if (on) {
            auto *tick = new QLabel(tile);
            tick->setPixmap(AppIcons::pixmap(AppIcons::Name::Check, QColor(0x10B981), 18));
            tick->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            h->addWidget(tick);
        }
        layout->addWidget(tile);
    }

    // Repeats the chosen member's balance in full below the tiles, where the tag shows just the
    // amount. It only informs: the Assign button stays enabled.
    if (current && current->currentBalance() > 0) {
        auto *notice = new QFrame(body);
        notice->setObjectName(QStringLiteral("udharNotice"));
        notice->setStyleSheet(QStringLiteral("QFrame#udharNotice { background: #FFFBEB; border: 1px solid #FCD34D;"
                                             " border-radius: 10px; }"));
        auto *h = new QHBoxLayout(notice);
        h->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(notice);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Warning, QColor(0xF59E0B), 18));
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        h->addWidget(icon);
        auto *message = text(current->name() + tr(" has existing udhar of PKR ")
                                 + monitoringText::whole(current->currentBalance()),
                             13, QFont::Medium, QColor(0x92400E), notice);
        message->setObjectName(QStringLiteral("udharNoticeText"));
        // The sentence contains the member's name, whose length is not limited here, so it must be
        // able to break within the frame.
        message->setWordWrap(true);
        h->addWidget(message, 1);
        layout->addSpacing(4);
        layout->addWidget(notice);
    }
}

// The choice is read after the wait and before deleteLater(), while the dialog still exists. No
// copy is made on accept, so if the member leaves the provider before this point, chosen() is
// empty and so is the answer. A dialog destroyed during the wait, or closed in another way than
// Assign, gives an empty answer too.
QCoro::Task<std::optional<MemberModel>> MembersDialog::pick(QWidget *parent, MemberProvider *members)
{
    QPointer<MembersDialog> dialog = new MembersDialog(parent, members);
    const int result = co_await dialog->openAndWait();
    if (!dialog)
        co_return std::nullopt;
    std::optional<MemberModel> answer;
    if (result == QDialog::Accepted)
        answer = dialog->chosen();
    dialog->deleteLater();
    co_return answer;
}
