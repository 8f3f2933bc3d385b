#pragma once

#include "core/models/PriceListModel.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;
class SegmentStrip;

// The pricing rules of the club as pill strips of up to three segments a row;
// the rule with the selected id is highlighted. With no rules it shows "No
// pricing rules found".
class PricingRuleSelector : public QWidget
{
    Q_OBJECT
public:
    explicit PricingRuleSelector(QWidget *parent = nullptr);

    void setRules(const QList<PriceListModel> &rules);
    QList<PriceListModel> rules() const { return m_rules; }
    void setSelectedId(std::optional<qint64> id);
    std::optional<qint64> selectedId() const { return m_selectedId; }

    // The strip and segment index showing rule i (for tests and clicks).
    SegmentStrip *stripOf(int ruleIndex) const;
    QPoint segmentCentre(int ruleIndex) const;

signals:
    void ruleClicked(const PriceListModel &rule);

private:
    void rebuild();
    void refreshSelection();

    QVBoxLayout *m_layout;
    QList<SegmentStrip *> m_strips;
    QList<PriceListModel> m_rules;
    std::optional<qint64> m_selectedId;
};
