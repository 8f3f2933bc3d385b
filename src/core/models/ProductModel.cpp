/*
 * Reads, writes and changes stock records by way of a Fields value. Reading throws at the first
 * required key that is missing or mistyped, so no partly filled product is returned. Writing sets
 * out the product's own keys, then lets the shared helper add the sync ones to the same map.
 */
#include "core/models/ProductModel.h"

#include "core/models/FieldReaders.h"
#include "core/models/SyncFields.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "ProductModel";
}

ProductModel ProductModel::fromJson(const QVariantMap &map)
{
    Fields f;
    syncfields::read(f, map, record);
    f.name = requiredText(map, record, "name");
    f.cost = requiredNumber(map, record, "cost");
    f.category = requiredText(map, record, "category");
    f.quantity = requiredInt32(map, record, "quantity");
    return ProductModel(std::move(f));
}

QVariantMap ProductModel::toJson() const
{
    QVariantMap map{
        {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("cost"), m_fields.cost},
        {QStringLiteral("category"), m_fields.category},
        {QStringLiteral("quantity"), m_fields.quantity},
    };
    syncfields::write(m_fields, map);
    return map;
}

ProductModel ProductModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    syncfields::apply(f, changes);
    if (changes.name)
        f.name = *changes.name;
    if (changes.cost)
        f.cost = *changes.cost;
    if (changes.category)
        f.category = *changes.category;
    // Tests whether a quantity was given, not its value: 0 takes a stock of 5 to 0, while an empty
    // one leaves the 5.
    if (changes.quantity)
        f.quantity = *changes.quantity;
    return ProductModel(std::move(f));
}
