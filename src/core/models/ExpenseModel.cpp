/*
 * Converts an expense between its JSON map and the model, and makes changed copies. Its own three
 * fields are handled here and the rest by syncfields, so a new field has to be added to reading,
 * writing and copying alike.
 */
#include "core/models/ExpenseModel.h"

#include "core/models/FieldReaders.h"
#include "core/models/SyncFields.h"

using namespace fieldreaders;

namespace {
constexpr const char *record = "ExpenseModel";
}

ExpenseModel ExpenseModel::fromJson(const QVariantMap &map)
{
    Fields f;
    syncfields::read(f, map, record);
    // The required readers throw RecordReadError on a missing or wrongly typed value, so no
    // half-read model is returned.
    f.name = requiredText(map, record, "name");
    f.cost = requiredNumber(map, record, "cost");
    f.date = requiredText(map, record, "date");
    return ExpenseModel(std::move(f));
}

QVariantMap ExpenseModel::toJson() const
{
    QVariantMap map{
        {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("cost"), m_fields.cost},
        {QStringLiteral("date"), m_fields.date},
    };
    syncfields::write(m_fields, map);
    return map;
}

ExpenseModel ExpenseModel::copyWith(const Changes &changes) const
{
    Fields f = m_fields;
    syncfields::apply(f, changes);
    // An unset change keeps the current value.
    if (changes.name)
        f.name = *changes.name;
    if (changes.cost)
        f.cost = *changes.cost;
    if (changes.date)
        f.date = *changes.date;
    return ExpenseModel(std::move(f));
}
