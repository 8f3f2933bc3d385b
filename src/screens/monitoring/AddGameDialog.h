#pragma once

#include "core/models/PlayerMode.h"
#include "core/models/PriceListModel.h"
#include "widgets/DarkDialog.h"

#include <optional>

class PricingRuleSelector;
class QPushButton;
class SegmentStrip;

// "Add Game": a further game for a running table, its pricing rule (none chosen
// at first) and player mode (Single at first). "ADD GAME" answers once a rule is
// chosen; a tap outside closes it without effect.
class AddGameDialog : public DarkDialog
{
    Q_OBJECT
public:
    struct Choice
    {
        PriceListModel rule;
        PlayerMode mode = PlayerMode::single;
    };

    static QCoro::Task<std::optional<Choice>> pick(QWidget *parent, QList<PriceListModel> rules);

    AddGameDialog(QWidget *parent, const QList<PriceListModel> &rules);
    std::optional<Choice> choice() const;
    PricingRuleSelector *ruleSelector() const { return m_rules; }
    SegmentStrip *modeSelector() const { return m_modes; }

private:
    void refresh();

    PricingRuleSelector *m_rules;
    SegmentStrip *m_modes;
    QPushButton *m_add;
    std::optional<PriceListModel> m_rule;
    PlayerMode m_mode = PlayerMode::single;
};
