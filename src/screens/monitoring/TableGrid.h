#pragma once

#include "screens/monitoring/model/MonitoringProviders.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

class CreateTableCard;
class Spinner;
class TableCard;
class TableCardMemory;

// The tables of the club as cards, followed by the create-table card. As a grid
// (wide window) the cells are at most 420 px wide, as many columns as fit, with a
// width to height ratio of 0.72; as a list (narrow window) each card is 430 px
// high and the create-table card 200. Cards are kept across table list changes,
// so a running card never restarts because another table was added.
class TableGrid : public QScrollArea
{
    Q_OBJECT
public:
    enum class Mode { Grid, List };

    TableGrid(Mode mode, const MonitoringProviders &providers, TableCardMemory *memory, QWidget *parent = nullptr);

    TableCard *cardFor(qint64 tableId) const { return m_cards.value(tableId); }
    QList<TableCard *> cards() const;
    CreateTableCard *createCard() const { return m_create; }
    bool isShowingSpinner() const;

signals:
    void createTableRequested();
    // A tap on the grid where no card is.
    void backgroundTapped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void place();

    Mode m_mode;
    MonitoringProviders m_providers;
    TableCardMemory *m_memory;
    QWidget *m_canvas;
    Spinner *m_spinner;
    CreateTableCard *m_create;
    QHash<qint64, TableCard *> m_cards;
    QList<qint64> m_order;
};
