#pragma once

#include "core/models/ProductModel.h"
#include "screens/dashboard/tabs/RecordFormDialog.h"

class AppDropdown;

// What the add and edit dialogs answer.
struct ProductInput
{
    QString name; // trimmed
    double cost = 0;
    int quantity = 0;
    QString category;
};

// The product form of the canteen tab, in two forms:
// - add (`AddProductDialog`): "Register New Item", empty fields, "SAVE TO INVENTORY";
// - edit (`EditProductDialog`): "Update: <name>", prefilled, "UPDATE ITEM".
// Cost takes digits with at most one point and two decimals, stock digits only.
// Both refuse an empty name ("Name is required"), a cost above 10,000,000 and a
// stock above 999,999, each with its message under the field; an empty or
// unreadable number is 0. A form that passes is stored by the save handler and
// closes once stored; closing in any other way answers nothing.
class ProductDialog : public RecordFormDialog
{
    Q_OBJECT
public:
    enum class Mode { Add, Edit };

    static constexpr double kMaxCost = 10'000'000;
    static constexpr int kMaxStock = 999'999;

    ProductDialog(QWidget *parent, Mode mode, const ProductModel &product = {});

    using Input = ProductInput;

    // Answer the input once `save` has stored it; nothing when closed without.
    static QCoro::Task<std::optional<ProductInput>> showAdd(QWidget *parent, SaveInput<ProductInput> save);
    static QCoro::Task<std::optional<ProductInput>> showEdit(QWidget *parent, ProductModel product,
                                                             SaveInput<ProductInput> save);

    struct Errors
    {
        QString name;
        QString cost;
        QString quantity;
        bool any() const { return !name.isEmpty() || !cost.isEmpty() || !quantity.isEmpty(); }
    };
    static Errors check(const QString &name, const QString &costText, const QString &quantityText);
    // The number a field's text reads as; 0 when it is empty or not a number.
    static double costFrom(const QString &text);
    static int quantityFrom(const QString &text);

    Mode mode() const { return m_mode; }
    std::optional<ProductInput> result() const { return m_result; }
    AppFormField *nameField() const { return m_name; }
    AppFormField *costField() const { return m_cost; }
    AppFormField *quantityField() const { return m_quantity; }
    AppDropdown *categoryField() const { return m_category; }

private:
    void submit() override;

    Mode m_mode;
    AppFormField *m_name;
    AppFormField *m_cost;
    AppFormField *m_quantity;
    AppDropdown *m_category;
    std::optional<ProductInput> m_result;
};
