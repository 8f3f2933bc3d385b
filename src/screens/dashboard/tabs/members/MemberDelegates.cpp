/*
 * Paints a member either as a table row or as a mobile card, and builds the two delegates that do
 * so. row() and card() wrap a paint function in a PaintedRowDelegate and give it the same actions.
 * The paint function finds the member from the model index, then places the shared pieces (avatar,
 * name and code, phone, badge) in rectangles it works out itself. The actions area is left
 * unpainted here, so the widths kept free for it have to match the three buttons.
 */
#include "screens/dashboard/tabs/members/MemberDelegates.h"

#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/RecordPaint.h"
#include "screens/dashboard/tabs/members/KhataText.h"
#include "screens/dashboard/tabs/members/MembersListModel.h"
#include "widgets/AppIcons.h"

#include "widgets/records/PaintedRowDelegate.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

const QColor kSlate(0x94A3B8);

// Answers null for a foreign model or a row out of range, so the paint functions draw nothing
// then. The pointer leads into the model's own list and holds only until the next setMembers(), so
// use it within one paint call.
const MemberModel *memberAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const MembersListModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->member(index.row());
}

// The cache key, 1 here and 2 in phoneIcon(), must differ between icons because both go into the
// same delegate's cache.
QPixmap personIcon(RecordPaint::IconCache &cache, qreal dpr)
{
    return RecordPaint::cachedIcon(
        cache, 1, dpr, [dpr] { return AppIcons::pixmap(AppIcons::Name::Person, QColor(0x10B981), 18, dpr); });
}

QPixmap phoneIcon(RecordPaint::IconCache &cache, qreal dpr)
{
    return RecordPaint::cachedIcon(cache, 2, dpr,
                                   [dpr] { return AppIcons::pixmap(AppIcons::Name::Phone, kSlate, 14, dpr); });
}

void drawAvatar(QPainter &p, RecordPaint::IconCache &cache, const QRect &box, qreal dpr)
{
    RecordPaint::iconTile(p, box, QColor(0xECFDF5), personIcon(cache, dpr), true);
}

// Name over the member code.
void drawIdentity(QPainter &p, const MemberModel &member, const QRect &box)
{
    RecordPaint::nameOverCode(p, member.name(), khataText::memberCode(member), box);
}

// The balance badge as a pill at the left of `box` (or its right when asked).
void drawBadge(QPainter &p, double balance, const QRect &box, bool alignRight)
{
    const khataText::Tone badge = khataText::balanceBadge(balance);
    p.setFont(AppTextStyles::font(11, QFont::Bold, 0.3));
    const int textWidth = p.fontMetrics().horizontalAdvance(badge.text);
    // The 20 px are the padding of both ends together: a 50 px text gives a 70 px pill, unless the
    // box is narrower.
    const int w = qMin(box.width(), textWidth + 20);
    // QRect::right() is the last pixel inside, hence the + 1. A box at 100 that is 80 wide has
    // right() 179, so a 70 px pill starts at 110 and ends flush at 179.
    const QRect pill(alignRight ? box.right() + 1 - w : box.left(), box.center().y() - 12, w, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(badge.background);
    p.drawRoundedRect(QRectF(pill), 12, 12);
    p.setPen(badge.color);
    // An uncapped pill has 20 px to spare, so the text is cut only when the box limited the width.
    p.drawText(pill, Qt::AlignCenter, RecordPaint::elided(p, badge.text, pill.width() - 8));
}

void drawPhone(QPainter &p, RecordPaint::IconCache &cache, const MemberModel &member, const QRect &box, qreal dpr)
{
    p.drawPixmap(box.left(), box.center().y() - 7, phoneIcon(cache, dpr));
    p.setFont(AppTextStyles::font(13));
    p.setPen(QColor(0x374151));
    // The text starts after the 14 px icon and an 8 px gap.
    const QRect text = box.adjusted(22, 0, 0, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, khataText::phone(member), text.width()));
}

} // namespace

// The ids are the strings MembersTab routes its handlers by. Free functions have no tr(), so the
// translation context is named by hand.
QList<RowAction> memberActions::all()
{
    QList<RowAction> actions{
        {ledger, [](const QColor &c, qreal dpr) { return AppIcons::pixmap(AppIcons::Name::ReceiptTorn, c, 17, dpr); },
         QColor(0x64748B), QCoreApplication::translate("MemberDelegates", "Ledger")},
    };
    return actions + RecordPaint::editAndDelete(edit, remove);
}

static void paintRow(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &,
                     const QList<QRect> &cells)
{
    const MemberModel *member = memberAt(index);
    // row() sets five columns; the first four are painted here and the fifth belongs to the
    // buttons.
    if (!member || cells.size() < 5)
        return;
    const qreal dpr = RecordPaint::dprOf(p);

    const QRect info = cells[0];
    drawAvatar(p, delegate.icons(), QRect(info.left(), info.center().y() - 18, 36, 36), dpr);
    drawIdentity(p, *member, info.adjusted(48, 0, 0, 0));

    drawPhone(p, delegate.icons(), *member, cells[1], dpr);
    drawBadge(p, member->currentBalance(), cells[2], false);

    RecordPaint::syncState(p, cells[3], member->isSynced());
}

static void paintCard(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &content,
                      const QList<QRect> &)
{
    const MemberModel *member = memberAt(index);
    if (!member)
        return;
    const qreal dpr = RecordPaint::dprOf(p);
    const QRect inner = content.adjusted(16, 14, -16, -12);
    const QRect top(inner.left(), inner.top(), inner.width(), 40);

    p.setFont(AppTextStyles::font(11, QFont::Bold, 0.3));
    // Measured with the font and padding drawBadge() uses, because the name's width depends on it
    // before the badge is drawn; change both together. The cap of half the width leaves room for
    // the name: at 300 px inner width a 200 px text gets 150, not 220.
    const int badgeWidth = qMin(
        inner.width() / 2,
        p.fontMetrics().horizontalAdvance(khataText::balanceBadge(member->currentBalance()).text) + 20);
    drawAvatar(p, delegate.icons(), QRect(top.left(), top.top() + 2, 36, 36), dpr);
    drawIdentity(p, *member, QRect(top.left() + 48, top.top(), top.width() - 48 - badgeWidth - 8, top.height()));
    drawBadge(p, member->currentBalance(), QRect(top.right() + 1 - badgeWidth, top.top(), badgeWidth, top.height()),
              true);

    // Keeps the phone clear of the three 32 px buttons with their two 8 px gaps (112) and 12 px
    // more: an inner width of 328 leaves it 204.
    const QRect bottom(inner.left(), inner.bottom() + 1 - 32, inner.width() - (3 * 32 + 2 * 8) - 12, 32);
    drawPhone(p, delegate.icons(), *member, bottom, dpr);
}

RecordRowDelegate *memberDelegates::row(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::TableRow, paintRow, parent);
    // paintRow() reads the cells by position, so a column moved here has to move there too.
    delegate->setColumns(RecordColumns({
        {QCoreApplication::translate("MemberDelegates", "MEMBER INFO"), 3},
        {QCoreApplication::translate("MemberDelegates", "PHONE NUMBER"), 2},
        {QCoreApplication::translate("MemberDelegates", "ACCOUNT STATUS"), 2},
        {QCoreApplication::translate("MemberDelegates", "SYNC"), 2},
        {QCoreApplication::translate("MemberDelegates", "ACTIONS"), 0, 3 * 32 + 2 * 8, Qt::AlignRight},
    }));
    delegate->setActions(memberActions::all());
    delegate->setRowHeight(68);
    return delegate;
}

RecordRowDelegate *memberDelegates::card(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::Card, paintCard, parent);
    delegate->setActions(memberActions::all());
    delegate->setRowHeight(120);
    return delegate;
}
