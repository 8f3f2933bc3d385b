/*
 * Asks for a pricing rule and a player mode and hands both back through a coroutine. Clicks on the
 * two selectors are stored in m_rule and m_mode, and refresh() then pushes that state back into
 * the widgets, so the members decide what is shown as selected. pick() creates the dialog, waits
 * for it to close and reads choice() if it was accepted.
 */
#include "screens/monitoring/AddGameDialog.h"

#include "core/theme/AppTextStyles.h"
#include "screens/monitoring/PricingRuleSelector.h"
#include "screens/monitoring/SegmentStrip.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(AppTextStyles::font(10, QFont::Bold, 1.2));
    label->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.65);"));
    return label;
}
} // namespace

AddGameDialog::AddGameDialog(QWidget *parent, const QList<PriceListModel> &rules)
    : DarkDialog(parent)
{
    setObjectName(QStringLiteral("addGameDialog"));
    setTitle(tr("Add Game"));
    setMaxWidth(360);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 4, 0, 20);
    layout->setSpacing(8);
    layout->addWidget(caption(tr("GAME TYPE"), content));
    m_rules = new PricingRuleSelector(content);
    m_rules->setObjectName(QStringLiteral("addGameRules"));
    m_rules->setRules(rules);
    connect(m_rules, &PricingRuleSelector::ruleClicked, this, [this](const PriceListModel &rule) {
        m_rule = rule;
        refresh();
    });
    layout->addWidget(m_rules);
    layout->addSpacing(6);
    layout->addWidget(caption(tr("PLAYER MODE"), content));
    m_modes = new SegmentStrip(content);
    m_modes->setObjectName(QStringLiteral("addGameModes"));
    m_modes->setSegments({tr("Single"), tr("Double")});
    connect(m_modes, &SegmentStrip::segmentClicked, this, [this](int index) {
        // Index 1 is "Double" by the order given to setSegments() above; any other index falls
        // back to single.
        m_mode = index == 1 ? PlayerMode::double_ : PlayerMode::single;
        refresh();
    });
    layout->addWidget(m_modes);
    layout->addSpacing(10);
    m_add = new QPushButton(tr("ADD GAME"), content);
    m_add->setObjectName(QStringLiteral("addGameButton"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFont(AppTextStyles::font(14, QFont::Bold));
    // The button stays enabled without a rule, so its click handler has to do the check itself.
    // This also means an accepted dialog has a rule for choice() to return.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_rule)
            accept();
    });
    layout->addWidget(m_add);
    setContent(content);
    // Shows the initial state. It has to come after all three widgets exist, because refresh()
    // dereferences each of them.
    refresh();
}

void AddGameDialog::refresh()
{
    // An empty id means no rule is marked, as when the dialog opens.
    m_rules->setSelectedId(m_rule ? m_rule->id() : std::nullopt);
    m_modes->setSelectedIndex(m_mode == PlayerMode::double_ ? 1 : 0);
    // Inert, not disabled, until a rule is chosen: it stays readable.
    m_add->setStyleSheet(
        m_rule ? QStringLiteral(
            "QPushButton { min-height: 0px; font-size: 14px; font-weight: 700; color: white; background: #10B981; border: none;"
            " border-radius: 12px; padding: 12px; }"
            "QPushButton:hover { background: #0EA572; }")
               : QStringLiteral(
                   "QPushButton { min-height: 0px; font-size: 14px; font-weight: 700; color: rgba(255,255,255,0.5);"
                   " background: rgba(148,163,184,0.3); border: none;"
                   " border-radius: 12px; padding: 12px; }"));
}

std::optional<AddGameDialog::Choice> AddGameDialog::choice() const
{
    if (!m_rule)
        return std::nullopt;
    return Choice{*m_rule, m_mode};
}

QCoro::Task<std::optional<AddGameDialog::Choice>> AddGameDialog::pick(QWidget *parent, QList<PriceListModel> rules)
{
    // The parent may be destroyed while the coroutine waits and take the dialog with it. QPointer
    // then turns null, and the result is the same as for a cancelled dialog.
    QPointer<AddGameDialog> dialog = new AddGameDialog(parent, rules);
    const int result = co_await dialog->openAndWait();
    if (!dialog)
        co_return std::nullopt;
    const auto answer = result == QDialog::Accepted ? dialog->choice() : std::nullopt;
    // Deletion is left to the event loop, so dialog code still on the call stack can finish first.
    dialog->deleteLater();
    co_return answer;
}
