/*
 * Splits a list of price rules over rows of segment strips, three to a row, and turns a click on a
 * segment back into its rule. Strip s, segment i stands for rule s * 3 + i; building, highlighting
 * and lookup all depend on that. Changed rules go through setRules to rebuild, which then
 * highlights anew unless the list is empty; a changed id goes straight to refreshSelection.
 */
#include "screens/monitoring/PricingRuleSelector.h"

#include "screens/monitoring/SegmentStrip.h"

#include <QVBoxLayout>

namespace {
constexpr int kPerRow = 3;

// Compares just the id and the label, so a rule that differs in another field does not cause a
// rebuild.
bool sameRows(const QList<PriceListModel> &a, const QList<PriceListModel> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i).id() != b.at(i).id() || a.at(i).gameType() != b.at(i).gameType())
            return false;
    return true;
}
} // namespace

PricingRuleSelector::PricingRuleSelector(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An empty list passed to setRules later would count as unchanged, so the placeholder has to
    // be built here.
    rebuild();
}

void PricingRuleSelector::setRules(const QList<PriceListModel> &rules)
{
    // Has to be compared before the assignment. The new list is stored either way, because clicks
    // emit the rule from m_rules.
    const bool sameStrips = sameRows(rules, m_rules);
    m_rules = rules;
    if (!sameStrips)
        rebuild();
}

void PricingRuleSelector::setSelectedId(std::optional<qint64> id)
{
    m_selectedId = id;
    refreshSelection();
}

void PricingRuleSelector::rebuild()
{
    qDeleteAll(m_strips);
    m_strips.clear();
    if (m_rules.isEmpty()) {
        auto *strip = new SegmentStrip(this);
        strip->setObjectName(QStringLiteral("noPricingRules"));
        strip->setEmptyText(tr("No pricing rules found"));
        strip->setCursor(Qt::ArrowCursor);
        m_layout->addWidget(strip);
        m_strips.append(strip);
        return;
    }
    for (int first = 0; first < m_rules.size(); first += kPerRow) {
        auto *strip = new SegmentStrip(this);
        QStringList labels;
        for (int i = first; i < std::min<int>(first + kPerRow, int(m_rules.size())); ++i)
            labels.append(m_rules.at(i).gameType());
        strip->setSegments(labels);
        // The lambda keeps the row's first index and looks the rule up at click time: segment 1 of
        // the second row gives 3 + 1, rule 4.
        connect(strip, &SegmentStrip::segmentClicked, this, [this, first](int index) {
            const int rule = first + index;
            if (rule < m_rules.size())
                emit ruleClicked(m_rules.at(rule));
        });
        m_layout->addWidget(strip);
        m_strips.append(strip);
    }
    refreshSelection();
}

void PricingRuleSelector::refreshSelection()
{
    if (m_rules.isEmpty())
        return;
    // Strips without the selected rule are set to -1, which clears an old highlight.
    for (int s = 0; s < m_strips.size(); ++s) {
        int selected = -1;
        for (int i = 0; i < kPerRow; ++i) {
            const int rule = s * kPerRow + i;
            if (rule < m_rules.size() && m_selectedId && m_rules.at(rule).id() == m_selectedId)
                selected = i;
        }
        m_strips.at(s)->setSelectedIndex(selected);
    }
}

SegmentStrip *PricingRuleSelector::stripOf(int ruleIndex) const
{
    if (m_rules.isEmpty() || ruleIndex < 0 || ruleIndex >= m_rules.size())
        return nullptr;
    return m_strips.value(ruleIndex / kPerRow);
}

QPoint PricingRuleSelector::segmentCentre(int ruleIndex) const
{
    SegmentStrip *strip = stripOf(ruleIndex);
    return strip ? strip->segmentRect(ruleIndex % kPerRow).center() : QPoint();
}
