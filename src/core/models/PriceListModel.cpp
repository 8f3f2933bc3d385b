/*
 * Builds a price-list record from a map, writes it back and derives changed copies. The shared
 * sync helpers handle the mirrored keys, the code here the record's own. The model is made as the
 * last step, so a read that throws leaves no half-filled one behind.
 */
#include "core/models/PriceListModel.h"

#include "core/models/FieldReaders.h"
#include "core/models/SyncFields.h"
#include "core/models/ParseHelpers.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "PriceListModel";
}

PriceListModel PriceListModel::fromJson(const QVariantMap &map)
{
    Fields f;
    syncfields::read(f, map, record);
    f.gameType = requiredText(map, record, "game_type");
    // Takes text as well as numbers: "2.5" gives 2.5, and an absent cost gives 0 instead of
    // throwing.
    f.cost = parseDouble(map.value(QStringLiteral("cost")));
    f.rateType = requiredText(map, record, "rate_type");
    return PriceListModel(std::move(f));
}

QVariantMap PriceListModel::toJson() const
{
    QVariantMap map{
        {QStringLiteral("game_type"), m_fields.gameType},
        {QStringLiteral("cost"), m_fields.cost},
        {QStringLiteral("rate_type"), m_fields.rateType},
    };
    syncfields::write(m_fields, map);
    return map;
}

PriceListModel PriceListModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    syncfields::apply(f, changes);
    if (changes.gameType)
        f.gameType = *changes.gameType;
    if (changes.cost)
        f.cost = *changes.cost;
    if (changes.rateType)
        f.rateType = *changes.rateType;
    return PriceListModel(std::move(f));
}
