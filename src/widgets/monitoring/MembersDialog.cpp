/*
 * Lets the user pick one member from a list of tiles and hands the choice back to an awaiting
 * caller. The body is thrown away and built again by rebuild() whenever a tile is tapped or the
 * provider reports a change, so the tiles carry no state that has to be kept in step. Only the
 * chosen id is stored; the member is looked up in the provider each time it is needed, which keeps
 * its name and balance current. A tap merely marks a member, and the Assign button then accepts
 * the dialog.
 */
#include "widgets/monitoring/MembersDialog.h"

#include "core/theme/AppTextStyles.h"
#include "providers/MemberProvider.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/monitoring/MonitoringText.h"
#include "widgets/monitoring/Spinner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The label clears its own background and border, so that a style set on the tile or notice around
// it does not draw a box behind the words.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QString &color, QWidget *parent)
{
    auto *label = new QLabel(value, parent);
    label->setFont(AppTextStyles::font(px, weight));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color));
    return label;
}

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
    // Accepting the press marks it as handled here, so that it is not passed on to the widgets
    // behind the tile.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    // Qt sends the release to the pressed widget even when the pointer has moved off it, hence the
    // test of the position: dragging away before letting go cancels the tap. The callback is
    // queued because it rebuilds the list and takes this very tile out of the dialog, which must
    // not happen inside the tile's own event handler.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            QMetaObject::invokeMethod(this, m_onTap, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// The members provider may be null: no signal is connected then and the list stays empty.
// rebuild() switches the Assign button on and off, so both buttons have to exist before its first
// call at the end.
MembersDialog::MembersDialog(QWidget *parent, MemberProvider *members)
    : AppDialog(parent)
    , m_members(members)
    , m_body(new QWidget)
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("membersDialog"));
    setTitle(QStringLiteral("Assign Member"));
    setSubtitle(QStringLiteral("Select a member for this session"));
    setMaxWidth(440);
    setCloseButtonVisible(true);
    m_bodyLayout->setContentsMargins(0, 8, 0, 12);
    m_bodyLayout->setSpacing(6);
    setContent(m_body);

    auto *cancel = addSecondaryButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    m_assign = addPrimaryButton(QStringLiteral("Assign"));
    m_assign->setObjectName(QStringLiteral("assignButton"));
    // The choice is looked up once more at the click, so a member who can no longer be found
    // leaves the dialog open instead of accepting it without an answer.
    connect(m_assign, &QAbstractButton::clicked, this, [this] {
        if (chosen())
            accept();
    });

    if (m_members)
        connect(m_members, &MemberProvider::changed, this, &MembersDialog::rebuild);
    rebuild();
}

// Empty when nothing was tapped, when there is no provider, or when the provider does not find the
// id.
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

// Puts up the heading and then one of three bodies: the spinner, the empty message, or the tiles
// with an optional notice on the chosen member's balance. Loading is tested before emptiness, so a
// list still on its way does not read as "No members found".
void MembersDialog::rebuild()
{
    // takeAt() gives up the layout item but leaves its widget alive, so each has to be disposed of
    // by itself. Spacing has an item without a widget.
    while (QLayoutItem *item = m_bodyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the dialog at once (the tapped button may be inside), gone later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    auto *label = text(QStringLiteral("Members"), 13, QFont::DemiBold, QStringLiteral("#374151"), m_body);
    m_bodyLayout->addWidget(label);

    // Fits the frame to the tiles once they are all in.
    const auto refit = qScopeGuard([this] {
        // Runs on each way out of this method, the two early returns included, so the spinner and
        // the empty message get a fitting frame as well.
        for (int i = 0; i < m_bodyLayout->count(); ++i)
            if (QWidget *w = m_bodyLayout->itemAt(i)->widget())
                w->show(); // shown now, so that they count in the frame's height
        setMaxWidth(440);
    });
    const QList<MemberModel> members = m_members ? m_members->members() : QList<MemberModel>();
    const auto current = chosen();
    // Follows the lookup and not the stored id: if the chosen member disappears from the provider,
    // the next rebuild disables Assign again.
    m_assign->setEnabled(current.has_value());

    if (m_members && m_members->isLoading()) {
        auto *holder = new QWidget(m_body);
        auto *l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 24, 0, 24);
        l->addWidget(new Spinner(QColor(0x10B981), 28, holder), 0, Qt::AlignCenter);
        m_bodyLayout->addWidget(holder);
        return;
    }
    if (members.isEmpty()) {
        auto *empty = text(QStringLiteral("No members found.\nAdd members from Dashboard → Members & Khata."), 14,
                           QFont::Normal, QStringLiteral("#64748B"), m_body);
        empty->setObjectName(QStringLiteral("noMembers"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setContentsMargins(0, 24, 0, 24);
        m_bodyLayout->addWidget(empty);
        return;
    }

    for (const MemberModel &member : members) {
        const qint64 id = member.id().value_or(0);
        const bool on = current && current->id() == member.id();
        auto *tile = new MemberTile([this, id] { choose(id); }, m_body);
        tile->setObjectName(QStringLiteral("memberTile_%1").arg(id));
        // The rule names this one tile because QLabel is a QFrame too; a plain QFrame rule would
        // give each label inside the tile the same box.
        tile->setStyleSheet(QStringLiteral("QFrame#memberTile_%1 { background: %2; border: %3; border-radius: 12px; }")
                                .arg(id)
                                .arg(on ? QStringLiteral("rgba(16,185,129,0.10)") : QStringLiteral("#F8FAFC"),
                                     on ? QStringLiteral("1.5px solid #10B981") : QStringLiteral("1px solid #E2E8F0")));
        tile->setMinimumHeight(58);
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(12, 10, 12, 10);
        h->setSpacing(10);
        const QString trimmed = member.name().trimmed();
        // The avatar shows the first letter in upper case: " guest" gives "G", and a name of
        // blanks gives "?".
        auto *avatar = text(trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper(), 15, QFont::Bold,
                            QStringLiteral("#047857"), tile);
        avatar->setFixedSize(36, 36);
        avatar->setAlignment(Qt::AlignCenter);
        // Replaces the transparent style from text(). The radius is half of the 36 px side, which
        // makes the square a circle.
        avatar->setStyleSheet(QStringLiteral("color: #047857; background: #D1FAE5; border-radius: 18px;"));
        h->addWidget(avatar);
        auto *info = new QVBoxLayout;
        info->setSpacing(2);
        info->addWidget(text(member.name(), 14, QFont::DemiBold, QStringLiteral("#1E293B"), tile));
        const QString phone = member.number().value_or(QString()).trimmed();
        info->addWidget(text(phone.isEmpty() ? QStringLiteral("No phone") : phone, 12, QFont::Normal,
                             QStringLiteral("#64748B"), tile));
        h->addLayout(info, 1);
        if (member.currentBalance() > 0) {
            auto *udhar = text(QStringLiteral("Udhar: ") + monitoringText::whole(member.currentBalance()), 11,
                               QFont::Bold, QStringLiteral("#B45309"), tile);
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
        m_bodyLayout->addWidget(tile);
    }

    // The notice informs but does not block: Assign stays enabled for a member who owes.
    if (current && current->currentBalance() > 0) {
        auto *notice = new QFrame(m_body);
        notice->setObjectName(QStringLiteral("udharNotice"));
        notice->setStyleSheet(QStringLiteral("QFrame#udharNotice { background: #FFFBEB; border: 1px solid #FCD34D;"
                                             " border-radius: 10px; }"));
        auto *h = new QHBoxLayout(notice);
        h->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(notice);
        icon->setPixmap(AppIcons::pixmap(AppIcons::Name::Warning, QColor(0xF59E0B), 18));
        icon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        h->addWidget(icon);
        auto *message = text(current->name() + QStringLiteral(" has existing udhar of PKR ")
                                 + monitoringText::whole(current->currentBalance()),
                             13, QFont::Medium, QStringLiteral("#92400E"), notice);
        message->setObjectName(QStringLiteral("udharNoticeText"));
        message->setWordWrap(true);
        h->addWidget(message, 1);
        m_bodyLayout->addSpacing(4);
        m_bodyLayout->addWidget(notice);
    }
}

// Waits without blocking the event loop and gives a member only when the dialog was accepted. The
// QPointer notices a dialog destroyed during the wait, for instance together with its parent, and
// the answer is empty then. The choice is read out before the dialog is released.
QCoro::Task<std::optional<MemberModel>> MembersDialog::show(QWidget *parent, MemberProvider *members)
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
