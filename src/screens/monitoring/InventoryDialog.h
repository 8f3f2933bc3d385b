#pragma once

#include "screens/monitoring/ListPickerDialog.h"
#include "screens/monitoring/model/SelectedCanteenItem.h"

#include <QHash>
#include <QPointer>

#include <optional>

class DialogPrimaryButton;
class ProductProvider;

// "Canteen Inventory": the canteen products with a stepper each. "Add to Bill"
// answers the chosen items; the caller sells them into its game (the stock and the
// game's lines in one write of the store).
class InventoryDialog : public ListPickerDialog
{
    Q_OBJECT
public:
    // The chosen items after "Add to Bill" (empty when nothing was chosen), or
    // nothing when the picker was closed otherwise.
    static QCoro::Task<std::optional<QList<SelectedCanteenItem>>> pick(QWidget *parent, ProductProvider *products);

    InventoryDialog(QWidget *parent, ProductProvider *products);

    int countOf(qint64 productId) const { return m_counts.value(productId); }
    double total() const;
    QList<SelectedCanteenItem> chosenItems() const;
    // Runs "Add to Bill"; answers the items when it closed the dialog.
    QCoro::Task<> addToBill();
    QList<SelectedCanteenItem> answer() const { return m_answer; }

private:
    void rebuild();
    void change(qint64 productId, int delta);
    void refreshFooter();

    QPointer<ProductProvider> m_products;
    QHash<qint64, int> m_counts;
    QList<SelectedCanteenItem> m_answer;
    DialogPrimaryButton *m_add;
    bool m_adding = false;
};
