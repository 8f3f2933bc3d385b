#include "core/models/GameProduct.h"

#include "core/models/FieldReaders.h"
#include "core/models/ParseHelpers.h"

using namespace fieldreaders;

GameProduct GameProduct::fromJson(const QVariantMap &map)
{
    Fields f;
    // "productId" is camel case while its neighbours are not; stored games and the
    // service both use it that way.
    f.productId = parseInt(map.value(QStringLiteral("productId")));
    f.name = lenientText(map, "name", QString());
    f.quantity = clampToInt(parseInt(map.value(QStringLiteral("quantity"))));
    f.unitCost = parseDouble(map.value(QStringLiteral("unit_cost")));
    f.totalCost = parseDouble(map.value(QStringLiteral("total_cost")));
    return GameProduct(std::move(f));
}

QVariantMap GameProduct::toJson() const
{
    return {
        {QStringLiteral("productId"), m_fields.productId},  {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("quantity"), m_fields.quantity},    {QStringLiteral("unit_cost"), m_fields.unitCost},
        {QStringLiteral("total_cost"), m_fields.totalCost},
    };
}
