#pragma once

#include "widgets/DarkDialog.h"

#include <QList>
#include <QVariantMap>

// "Session Games": the games of a running session as they were when it opened
// ("type", "mode", "cost", "start", "end" per game) and the session's total.
class SessionHistoryDialog : public DarkDialog
{
    Q_OBJECT
public:
    static QCoro::Task<> present(QWidget *parent, QList<QVariantMap> games, double total);

    SessionHistoryDialog(QWidget *parent, const QList<QVariantMap> &games, double total);
};
