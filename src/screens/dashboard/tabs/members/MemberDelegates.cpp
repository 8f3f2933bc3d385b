#include "screens/dashboard/tabs/members/MemberDelegates.h"

#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/members/KhataText.h"
#include "screens/dashboard/tabs/members/MembersListModel.h"
#include "widgets/AppIcons.h"
#include "widgets/monitoring/MonitoringIcons.h"
#include "widgets/records/RecordIcons.h"

#include <QPainter>

namespace {

const QColor kInk(0x1E293B);
const QColor kGrey(0x64748B);
const QColor kSlate(0x94A3B8);

const MemberModel *memberAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const MembersListModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->member(index.row());
}

// Icons drawn once per colour and density.
QPixmap cachedIcon(MemberIconCache &cache, int key, qreal dpr, const std::function<QPixmap()> &draw)
{
    const QPair<int, int> k(key, int(dpr * 100));
    auto it = cache.find(k);
    if (it == cache.end())
        it = cache.insert(k, draw());
    return *it;
}

QPixmap personIcon(MemberIconCache &cache, qreal dpr)
{
    return cachedIcon(cache, 1, dpr,
                      [dpr] { return AppIcons::pixmap(AppIcons::Name::Person, QColor(0x10B981), 18, dpr); });
}

QPixmap phoneIcon(MemberIconCache &cache, qreal dpr)
{
    return cachedIcon(cache, 2, dpr, [dpr] { return AppIcons::pixmap(AppIcons::Name::Phone, kSlate, 14, dpr); });
}

void drawAvatar(QPainter &p, MemberIconCache &cache, const QRect &box, qreal dpr)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xECFDF5));
    p.drawEllipse(box);
    const QPixmap icon = personIcon(cache, dpr);
    p.drawPixmap(box.center().x() - 9 + 1, box.center().y() - 9 + 1, icon);
}

QString elided(const QPainter &p, const QString &text, int width)
{
    return p.fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width));
}

// Name over the member code, from `left` within `box`.
void drawIdentity(QPainter &p, const MemberModel &member, const QRect &box)
{
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    const QRect nameRect(box.left(), box.center().y() - 19, box.width(), 20);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, elided(p, member.name(), box.width()));
    p.setFont(AppTextStyles::font(12));
    p.setPen(kSlate);
    const QRect codeRect(box.left(), box.center().y() + 2, box.width(), 18);
    p.drawText(codeRect, Qt::AlignLeft | Qt::AlignVCenter, elided(p, khataText::memberCode(member), box.width()));
}

// The balance badge as a pill at the left of `box` (or its right when asked).
void drawBadge(QPainter &p, double balance, const QRect &box, bool alignRight)
{
    const khataText::Tone badge = khataText::balanceBadge(balance);
    p.setFont(AppTextStyles::font(11, QFont::Bold, 0.3));
    const int textWidth = p.fontMetrics().horizontalAdvance(badge.text);
    const int w = qMin(box.width(), textWidth + 20);
    const QRect pill(alignRight ? box.right() + 1 - w : box.left(), box.center().y() - 12, w, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(badge.background);
    p.drawRoundedRect(QRectF(pill), 12, 12);
    p.setPen(badge.color);
    p.drawText(pill, Qt::AlignCenter, elided(p, badge.text, pill.width() - 8));
}

void drawPhone(QPainter &p, MemberIconCache &cache, const MemberModel &member, const QRect &box, qreal dpr)
{
    p.drawPixmap(box.left(), box.center().y() - 7, phoneIcon(cache, dpr));
    p.setFont(AppTextStyles::font(13));
    p.setPen(QColor(0x374151));
    const QRect text = box.adjusted(22, 0, 0, 0);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, elided(p, khataText::phone(member), text.width()));
}

qreal dprOf(const QPainter &p)
{
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

} // namespace

QList<RowAction> memberActions::all()
{
    return {
        {ledger,
         [](const QColor &c, qreal dpr) { return MonitoringIcons::pixmap(MonitoringIcons::Name::Receipt, c, 17, dpr); },
         QColor(0x64748B), QStringLiteral("Ledger")},
        {edit, [](const QColor &c, qreal dpr) { return RecordIcons::pixmap(RecordIcons::Name::Pencil, c, 17, dpr); },
         QColor(0x3B82F6), QStringLiteral("Edit")},
        {remove, [](const QColor &c, qreal dpr) { return AppIcons::pixmap(AppIcons::Name::Trash, c, 17, dpr); },
         QColor(0xEF4444), QStringLiteral("Delete")},
    };
}

MemberRowDelegate::MemberRowDelegate(QObject *parent)
    : RecordRowDelegate(Style::TableRow, parent)
{
    setColumns(RecordColumns({
        {QStringLiteral("MEMBER INFO"), 3},
        {QStringLiteral("PHONE NUMBER"), 2},
        {QStringLiteral("ACCOUNT STATUS"), 2},
        {QStringLiteral("SYNC"), 2},
        {QStringLiteral("ACTIONS"), 0, 3 * 32 + 2 * 8, Qt::AlignRight},
    }));
    setActions(memberActions::all());
    setRowHeight(68);
}

void MemberRowDelegate::paintContent(QPainter &p, const QStyleOptionViewItem &, const QModelIndex &index, const QRect &,
                                     const QList<QRect> &cells) const
{
    const MemberModel *member = memberAt(index);
    if (!member || cells.size() < 5)
        return;
    const qreal dpr = dprOf(p);

    const QRect info = cells[0];
    drawAvatar(p, m_icons, QRect(info.left(), info.center().y() - 18, 36, 36), dpr);
    drawIdentity(p, *member, info.adjusted(48, 0, 0, 0));

    drawPhone(p, m_icons, *member, cells[1], dpr);
    drawBadge(p, member->currentBalance(), cells[2], false);

    const bool synced = member->isSynced() == 1;
    const QColor state = synced ? QColor(0x22C55E) : QColor(0xF59E0B);
    p.setPen(Qt::NoPen);
    p.setBrush(state);
    p.drawEllipse(QRectF(cells[3].left(), cells[3].center().y() - 3.5, 7, 7));
    p.setPen(state);
    p.setFont(AppTextStyles::font(13, QFont::Medium));
    p.drawText(cells[3].adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               synced ? QStringLiteral("Synced") : QStringLiteral("Pending"));
}

MemberCardDelegate::MemberCardDelegate(QObject *parent)
    : RecordRowDelegate(Style::Card, parent)
{
    setActions(memberActions::all());
    setRowHeight(120);
}

void MemberCardDelegate::paintContent(QPainter &p, const QStyleOptionViewItem &, const QModelIndex &index,
                                      const QRect &content, const QList<QRect> &) const
{
    const MemberModel *member = memberAt(index);
    if (!member)
        return;
    const qreal dpr = dprOf(p);
    const QRect inner = content.adjusted(16, 14, -16, -12);
    const QRect top(inner.left(), inner.top(), inner.width(), 40);

    p.setFont(AppTextStyles::font(11, QFont::Bold, 0.3));
    const int badgeWidth = qMin(
        inner.width() / 2,
        p.fontMetrics().horizontalAdvance(khataText::balanceBadge(member->currentBalance()).text) + 20);
    drawAvatar(p, m_icons, QRect(top.left(), top.top() + 2, 36, 36), dpr);
    drawIdentity(p, *member, QRect(top.left() + 48, top.top(), top.width() - 48 - badgeWidth - 8, top.height()));
    drawBadge(p, member->currentBalance(), QRect(top.right() + 1 - badgeWidth, top.top(), badgeWidth, top.height()),
              true);

    const QRect bottom(inner.left(), inner.bottom() + 1 - 32, inner.width() - (3 * 32 + 2 * 8) - 12, 32);
    drawPhone(p, m_icons, *member, bottom, dpr);
}
