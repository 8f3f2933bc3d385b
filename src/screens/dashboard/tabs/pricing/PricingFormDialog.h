#pragma once

#include "core/models/PriceListModel.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class AppDropdown;
class AppFormField;
class DialogPrimaryButton;
class DialogSecondaryButton;
class QLabel;
class QWidget;

// "Define New Pricing" / "Edit Pricing Rule": the game type (one rule per
// type: types other rules use are listed " (Already Added)" and cannot be
// chosen), the price (digits, two decimals at most) and the billing type. The
// save handler gets the game type, the price and the stored billing type; the
// dialog closes once the rule is stored, and stays open with its input and the
// reason when it was not.
class PricingFormDialog : public AppDialog
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<SaveOutcome>(QString gameType, double cost, QString rateType)>;

    PricingFormDialog(QWidget *parent, Save onSave, std::optional<PriceListModel> rule, QList<PriceListModel> rules);

    static QCoro::Task<> present(QWidget *parent, Save onSave, std::optional<PriceListModel> rule,
                                 QList<PriceListModel> rules);

    AppDropdown *gameTypeField() const { return m_gameType; }
    AppFormField *priceField() const { return m_price; }
    AppDropdown *rateField() const { return m_rate; }
    DialogPrimaryButton *saveButton() const { return m_save; }
    DialogSecondaryButton *cancelButton() const { return m_cancel; }
    QString errorText() const;

    QCoro::Task<> submit();

private:
    void setError(const QString &error);

    Save m_onSave;
    std::optional<PriceListModel> m_rule;
    AppDropdown *m_gameType;
    AppFormField *m_price;
    AppDropdown *m_rate;
    QWidget *m_errorBox;
    QLabel *m_errorText;
    DialogSecondaryButton *m_cancel;
    DialogPrimaryButton *m_save;
};

// "Delete Pricelist?": true only for "YES, DELETE"; "CANCEL" and dismissal are false.
namespace DeletePricingDialog {
QCoro::Task<bool> show(QWidget *parent, QString gameType);
QString message(const QString &gameType);
} // namespace DeletePricingDialog
