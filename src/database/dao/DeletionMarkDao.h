#pragma once

#include <QList>
#include <QString>

// Records deleted here before the service answered their create. The create may have
// reached the service all the same (its answer was lost, or the program ended first),
// and a pull would then bring the record back. Each such deletion keeps a mark with
// the record's key until the service has answered for it: a pull that lists the key
// gives the mark the service's id and the record is deleted there; a whole pass of
// the service's changes that started after the mark and did not list it shows that
// the service never had it. Deletions the service took are kept as confirmed marks for
// a while: a record a restored service lists again is deleted again.
class DeletionMarkDao
{
public:
    struct Mark
    {
        qint64 id = 0;
        qint64 serverId = 0;
    };

    static DeletionMarkDao &instance();

    // The deletion of the record of `entity` (as in the stores' keys) created under `key`,
    // inside the caller's transaction.
    void add(const QString &entity, const QString &key) const;
    // A deletion the service has taken (of that record, by its key): kept for a while, so
    // that a service restored from an older backup does not bring the record back.
    void addConfirmed(const QString &entity, const QString &key) const;
    // The mark's deletion reached the service.
    void confirm(qint64 id) const;
    // Forgets confirmed deletions older than `days`.
    void pruneConfirmed(int days) const;
    // A pulled record's key: true when it names a record deleted here, whose mark then
    // takes the service's id (its deletion is to be sent).
    bool claim(const QString &key, qint64 serverId) const;
    // The marks of `entity` whose record the service holds.
    QList<Mark> found(const QString &entity) const;
    // The newest mark of `entity`; 0 when there is none.
    qint64 newest(const QString &entity) const;
    // Unconfirmed marks of `entity` up to `upTo` that no pull found: the service does not
    // have the record, nothing is left to send. Each is kept as a confirmed deletion all
    // the same: a counter that pulled the record before the service lost it (restored
    // from a backup) may send it again, and it is deleted again then.
    void closeUnfound(const QString &entity, qint64 upTo) const;
    void drop(qint64 id) const;

private:
    DeletionMarkDao() = default;
};
