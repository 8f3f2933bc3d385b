/*
 * Asks for a price rule, checks it and hands it to a save handler, and words the question asked
 * before a rule is deleted. present() creates the dialog, waits until it is finished and disposes
 * of it. Inside, Save and the Return key both lead to submit(), which shows the first problem
 * through setError() or converts the fields and passes them on. The fields hold display text;
 * PricingRules turns it into the stored forms and back.
 */
#include "screens/dashboard/tabs/pricing/PricingFormDialog.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/pricing/PricingRules.h"
#include "widgets/AppDropdown.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

// A rule given here makes this an edit, none makes it a new entry. The parameter is moved into
// m_rule, so the body must read m_rule and not `rule`.
PricingFormDialog::PricingFormDialog(QWidget *parent, Save onSave, std::optional<PriceListModel> rule,
                                     QList<PriceListModel> rules)
    : AppDialog(parent)
    , m_onSave(std::move(onSave))
    , m_rule(std::move(rule))
    , m_gameType(new AppDropdown)
    , m_price(new AppFormField)
    , m_rate(new AppDropdown)
{
    const bool editing = m_rule.has_value();
    setObjectName(QStringLiteral("pricingFormDialog"));
    setTitle(editing ? tr("Edit Pricing Rule") : tr("Define New Pricing"));
    setCloseButtonVisible(true);
    setMaxWidth(400);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);

    m_errorBox = new QFrame(body);
    m_errorBox->setObjectName(QStringLiteral("pricingError"));
    m_errorBox->setStyleSheet(QStringLiteral("QFrame#pricingError { background: #FEF2F2; border: 1px solid #FECACA;"
                                             " border-radius: 10px; }"));
    auto *errorLayout = new QHBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 10, 12, 10);
    auto *errorIcon = new QLabel(m_errorBox);
    errorIcon->setPixmap(AppIcons::pixmap(AppIcons::Name::AlertCircle, QColor(0xEF4444), 16));
    errorIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    m_errorText = new QLabel(m_errorBox);
    m_errorText->setObjectName(QStringLiteral("pricingErrorText"));
    m_errorText->setFont(AppTextStyles::font(13, QFont::Medium));
    m_errorText->setStyleSheet(QStringLiteral("color: #B91C1C; background: transparent; border: none;"));
    errorLayout->addWidget(errorIcon);
    errorLayout->addWidget(m_errorText, 1);
    m_errorBox->hide();
    layout->addWidget(m_errorBox);
    layout->addSpacing(4);

    // An edit leaves out the rule's own id, so the type it already has stays selectable. A new
    // entry passes no id, and every rule's type counts as used.
    const QStringList used = PricingRules::usedGameTypes(rules, m_rule ? m_rule->id() : std::nullopt);
    layout->addWidget(new FieldLabel(tr("GAME TYPE"), body));
    m_gameType->setParent(body);
    m_gameType->setObjectName(QStringLiteral("gameTypeField"));
    m_gameType->setHint(tr("Select Game Type"));
    QVariantList types;
    QVariantList disabled;
    for (const QString &type : PricingRules::gameTypes()) {
        types << type;
        if (used.contains(type))
            disabled << type;
    }
    m_gameType->setItems(types);
    m_gameType->setDisabledItems(disabled);
    // Only the label gets the suffix; the item's value stays the plain type name, which is what
    // submit() saves. `used` is captured by value because the dropdown may ask for labels after
    // the constructor has returned.
    m_gameType->setTextOf(
        [used](const QVariant &v) { return PricingRules::itemText(v.toString(), used.contains(v.toString())); });
    if (editing)
        m_gameType->setValue(m_rule->gameType());
    layout->addWidget(m_gameType);
    layout->addSpacing(10);

    layout->addWidget(new FieldLabel(tr("GAME PRICE (PKR)"), body));
    m_price->setParent(body);
    m_price->setObjectName(QStringLiteral("priceField"));
    m_price->setLeadingPixmap(
        [this](const QColor &c) { return AppIcons::pixmap(AppIcons::Name::Rupee, c, 18, devicePixelRatioF()); });
    // Stops wrong characters while typing: "12.34" goes in, a third decimal does not. submit()
    // still checks the whole text, since the validator knows no upper limit.
    m_price->lineEdit()->setValidator(new QRegularExpressionValidator(PricingRules::priceInput(), m_price));
    // Long enough for the highest price with its decimals; more is refused with a
    // message on save rather than cut here.
    m_price->lineEdit()->setMaxLength(14);
    // A new rule starts from a price that submit() accepts, so leaving the field alone saves a
    // cost of 0.
    m_price->setText(editing ? PricingRules::priceText(m_rule->cost()) : QStringLiteral("0.00"));
    layout->addWidget(m_price);
    layout->addSpacing(10);

    layout->addWidget(new FieldLabel(tr("BILLING TYPE"), body));
    m_rate->setParent(body);
    m_rate->setObjectName(QStringLiteral("rateField"));
    m_rate->setHint(tr("Select..."));
    QVariantList rates;
    for (const QString &name : PricingRules::rateDisplayNames())
        rates << name;
    m_rate->setItems(rates);
    // The dropdown works with display names, so the stored form is translated here and translated
    // back in submit().
    m_rate->setValue(editing ? PricingRules::toDisplayRate(m_rule->rateType()) : PricingRules::fixedDisplay());
    layout->addWidget(m_rate);
    setContent(body);

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = addPrimaryButton(editing ? tr("Update") : tr("Save"));
    m_save->setObjectName(QStringLiteral("savePricingButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // The returned task can be dropped: a QCoro task starts at once and does not need to be
    // awaited to run on.
    connect(m_save, &QAbstractButton::clicked, this, [this] { submit(); });
    // Choosing a type also clears the message, which may have been the one asking for a type.
    connect(m_gameType, &AppDropdown::changed, this, [this](const QVariant &item) {
        m_gameType->setValue(item);
        setError(QString());
    });
    connect(m_rate, &AppDropdown::changed, this, [this](const QVariant &item) { m_rate->setValue(item); });
    connect(m_price, &AppFormField::returnPressed, this, [this] { submit(); });
}

// isVisibleTo() asks whether the box would show if the dialog were shown, so the text is reported
// before the dialog is on screen too. It takes a non-const widget, hence the cast.
QString PricingFormDialog::errorText() const
{
    return m_errorBox->isVisibleTo(const_cast<PricingFormDialog *>(this)) ? m_errorText->text() : QString();
}

// An empty text hides the box; any other shows it.
void PricingFormDialog::setError(const QString &error)
{
    m_errorText->setText(error);
    m_errorBox->setVisible(!error.isEmpty());
    // The box takes room above the fields: the frame grows for it instead of
    // squeezing them (once now, once the layout has settled).
    if (!error.isEmpty()) {
        bringIntoView(m_errorBox);
        QTimer::singleShot(0, this, [self = QPointer<PricingFormDialog>(this)] {
            if (self)
                self->bringIntoView(self->m_errorBox);
        });
    }
}

// Checks run in the order of the fields and stop at the first failure, so one message shows at a
// time and the handler gets only input that passed.
QCoro::Task<> PricingFormDialog::submit()
{
    // The Return key can come here while a save is still running; without this the handler would
    // be called twice for one rule.
    if (isSaving())
        co_return;
    const QString gameType = m_gameType->value().toString();
    if (!m_gameType->value().isValid() || gameType.isEmpty()) {
        setError(tr("Please select a game type."));
        co_return;
    }
    if (const QString wrong = PricingRules::priceError(m_price->text()); !wrong.isEmpty()) {
        setError(wrong);
        co_return;
    }
    // Removes the message of an earlier attempt before the new one starts.
    setError(QString());
    // Dereferencing is allowed because priceError() returns an empty text only when parsePrice()
    // has a value for the same input.
    const double price = *PricingRules::parsePrice(m_price->text());
    const QString rateType = PricingRules::toApiRateType(m_rate->value().toString());
    // Named before the wait: a temporary built inside a co_await expression is
    // destroyed twice by the compiler we build with.
    AppDialog::Save save = [onSave = m_onSave, gameType, price, rateType] {
        // The closure holds copies of the input, so later changes to the fields do not reach a
        // save under way. No outcome text means success, which is also the answer when no handler
        // was given.
        return onSave ? onSave(gameType, price, rateType) : answered(std::nullopt);
    };
    co_await saveAndClose(m_save, std::move(save));
}

QCoro::Task<> PricingFormDialog::present(QWidget *parent, Save onSave, std::optional<PriceListModel> rule,
                                         QList<PriceListModel> rules)
{
    QPointer<PricingFormDialog> dialog = new PricingFormDialog(parent, std::move(onSave), std::move(rule),
                                                               std::move(rules));
    // The parent may destroy the dialog during this wait, which is why it is held in a QPointer
    // and tested before deleteLater().
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}

namespace DeletePricingDialog {

QString message(const QString &gameType)
{
    // Gives three lines, the middle one reading "8 Ball" pricing rule? with the type in quotes.
    return QObject::tr("Are you sure you want to delete") + QLatin1Char('\n') + QLatin1Char('"') + gameType
           + QLatin1Char('"') + QObject::tr(" pricing rule?") + QLatin1Char('\n')
           + QObject::tr("This action cannot be undone.");
}

QCoro::Task<bool> show(QWidget *parent, QString gameType)
{
    // The task is named before it is awaited for the same reason as the save closure in submit().
    QCoro::Task<bool> asking = ConfirmDialog::ask(parent, QObject::tr("Delete Pricelist?"), message(gameType),
                                                  QObject::tr("YES, DELETE"), QObject::tr("CANCEL"), true,
                                                  AppIcons::Name::Warning);
    co_return co_await std::move(asking);
}

} // namespace DeletePricingDialog
