#pragma once

#include <QObject>

// The keyboard's requests for one table (F1, a member picked for it), heard
// only by the live game of that table. GameProvider keeps one per table asked for
// and still records the request itself (startTrigger() and the others), so the
// live game that acts can clear it and a second listener of the same table finds
// it taken.
class TableTriggers : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void startRequested();
    void assignMemberRequested(qint64 memberId);
};
