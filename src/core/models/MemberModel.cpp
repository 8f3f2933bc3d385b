/*
 * Reads member records from maps, writes them back and makes changed copies. Strictness varies by
 * field: a name or flag of the wrong type throws out of fromJson, ids and other optional texts
 * just stay empty, and an unreadable balance becomes 0. The ledger is handled apart, with
 * readHistory catching the errors of its entries so that a bad history does not cost the member.
 */
#include "core/models/MemberModel.h"

#include "core/models/FieldReaders.h"
#include "core/models/ParseHelpers.h"
#include "core/models/RecordReadError.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace fieldreaders;

namespace {

constexpr const char *record = "MemberModel";

// Converts all entries or throws; the caller never sees a partly filled list.
QList<HistoryEntry> readEntries(const QVariantList &list)
{
    QList<HistoryEntry> entries;
    entries.reserve(list.size());
    for (const QVariant &element : list) {
        // toMap() on another type would give an empty map, which HistoryEntry::fromJson accepts as
        // an entry with all defaults, so a stray value would show up as a line with amount 0.
        if (element.metaType().id() != QMetaType::QVariantMap)
            throw RecordReadError(QString::fromLatin1(record), QStringLiteral("history_log"),
                                  QStringLiteral("holds an entry that is not an object"));
        entries.append(HistoryEntry::fromJson(element.toMap()));
    }
    return entries;
}

// The service sends the ledger as a list or as its JSON text; rows keep the text.
// One unreadable entry drops the whole history rather than showing part of it.
QList<HistoryEntry> readHistory(const QVariant &value)
{
    if (value.isNull())
        return {};
    // Covers both the list and the text form, since readEntries can throw in either.
    try {
        switch (value.metaType().id()) {
        case QMetaType::QVariantList:
            return readEntries(value.toList());
        case QMetaType::QString: {
            const QString text = value.toString();
            // Skips the JSON parser for members without a ledger; toJson writes "[]" for them.
            if (text.isEmpty() || text == QLatin1String("[]"))
                return {};
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            // Malformed text also ends here, because a failed parse gives a document that is not
            // an array.
            if (!doc.isArray())
                return {};
            return readEntries(doc.array().toVariantList());
        }
        default:
            return {};
        }
    } catch (const RecordReadError &) {
        return {};
    }
}

} // namespace

MemberModel MemberModel::fromJson(const QVariantMap &map)
{
    Fields f;
    f.id = optionalInt(map, "id");
    f.serverId = optionalInt(map, "server_id");
    f.snookerClubId = optionalInt(map, "snooker_club_id");
    f.name = textOr(map, record, "name", QString());
    f.number = optionalText(map, "number");
    // Takes a number or its text, so 12.5 and "12.50" read alike.
    f.currentBalance = parseDouble(map.value(QStringLiteral("current_balance")));
    f.historyLog = readHistory(map.value(QStringLiteral("history_log")));
    f.createdAt = optionalText(map, "created_at");
    f.updatedAt = optionalText(map, "updated_at");
    // An absent flag reads as 0, but one of the wrong type throws, as it does for the name.
    f.isSynced = int32Or(map, record, "is_synced", 0);
    f.isDeleted = int32Or(map, record, "is_deleted", 0);
    return MemberModel(std::move(f));
}

QVariantMap MemberModel::toJson() const
{
    // The entries become maps first, because compactJsonText takes a variant list. The resulting
    // text is what the string case of readHistory reads back.
    QVariantList entries;
    entries.reserve(m_fields.historyLog.size());
    for (const HistoryEntry &entry : m_fields.historyLog)
        entries.append(entry.toJson());

    QVariantMap map{
        {QStringLiteral("server_id"), orNull(m_fields.serverId)},
        {QStringLiteral("snooker_club_id"), orNull(m_fields.snookerClubId)},
        {QStringLiteral("name"), m_fields.name},
        {QStringLiteral("number"), orNull(m_fields.number)},
        {QStringLiteral("current_balance"), m_fields.currentBalance},
        {QStringLiteral("history_log"), compactJsonText(entries)},
        {QStringLiteral("created_at"), orNull(m_fields.createdAt)},
        {QStringLiteral("updated_at"), orNull(m_fields.updatedAt)},
        {QStringLiteral("is_synced"), m_fields.isSynced},
        {QStringLiteral("is_deleted"), m_fields.isDeleted},
    };
    if (m_fields.id)
        map.insert(QStringLiteral("id"), *m_fields.id);
    return map;
}

MemberModel MemberModel::copyWith(const Changes &changes) const
{
    // Server id, club, history, creation time and deletion mark have no counterpart in Changes and
    // carry over from this copy.
    Fields f = m_fields;
    if (changes.id)
        f.id = changes.id;
    if (changes.name)
        f.name = *changes.name;
    // A number can be replaced but not made absent, since an empty change keeps the current one.
    if (changes.number)
        f.number = changes.number;
    if (changes.currentBalance)
        f.currentBalance = *changes.currentBalance;
    if (changes.updatedAt)
        f.updatedAt = changes.updatedAt;
    if (changes.isSynced)
        f.isSynced = *changes.isSynced;
    return MemberModel(std::move(f));
}
