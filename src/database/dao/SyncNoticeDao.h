#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the synchronisation tells the staff, and the refusals it keeps:
//
// - notices: a change the service refused, a record another counter deleted while a
//   change of it was on its way; each is shown once as it comes and stays in the
//   sync status's list;
// - refusals: why the service refused a record's create or change. The row is then
//   marked refused (is_synced 2) and not sent again until it is edited.
class SyncNoticeDao
{
public:
    struct Notice
    {
        qint64 id = 0;
        QString text;
        QString createdAt;
    };

    static SyncNoticeDao &instance();

    void add(const QString &text) const;
    // The newest notices first.
    QList<Notice> latest(int count) const;
    // Notices not shown yet, oldest first; they count as shown from then on.
    QList<Notice> takeUnshown() const;

    // The row `localId` of `table` (one of the synced lists) refused with `reason`,
    // inside the caller's transaction. The caller has checked that the row is still as
    // it was sent: a change made since is a new one, and goes out.
    void refuse(const QString &table, qint64 localId, const QString &reason) const;
    std::optional<QString> refusalOf(const QString &table, qint64 localId) const;
    // Rows of the store refused and not edited since.
    int refusedCount() const;

private:
    SyncNoticeDao() = default;
};
