#pragma once

#include "widgets/DarkDialog.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class TableProvider;

// The table picker of the keyboard shortcuts: a tile per offered table (named
// from TableProvider); a tap closes it and then reports that table.
class SelectTableDialog : public DarkDialog
{
    Q_OBJECT
public:
    // Opens the picker; the chosen table id, or nothing for "Cancel" or a tap outside.
    static QCoro::Task<std::optional<qint64>> pick(QWidget *parent, TableProvider *tables, QString title,
                                                   QString subtitle, QList<qint64> tableIds);
    // The same, calling onSelect with the chosen table once the picker is closed.
    static QCoro::Task<> pick(QWidget *parent, TableProvider *tables, QString title, QString subtitle,
                              QList<qint64> tableIds, std::function<void(qint64)> onSelect);

    SelectTableDialog(QWidget *parent, TableProvider *tables, const QString &title, const QString &subtitle,
                      const QList<qint64> &tableIds);
    std::optional<qint64> chosen() const { return m_chosen; }
    void choose(qint64 tableId);

private:
    std::optional<qint64> m_chosen;
};
