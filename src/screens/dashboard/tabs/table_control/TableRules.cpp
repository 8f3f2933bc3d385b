/*
 * Validates the table form's texts and compares or searches lists of tables, using free functions
 * without shared state. The form's minutes go through minutesOf() before check() tests their
 * range. check() knows nothing of the other tables, so a caller has to ask isDuplicate()
 * separately.
 */
#include "screens/dashboard/tabs/table_control/TableRules.h"

#include <QCoreApplication>

namespace TableRules {

int minutesOf(const QString &minutesText)
{
    bool ok = false;
    // " 25 " gives 25, while an empty text, "12.5" or a number too large for int gives 0. As 0 is
    // below kMinMinutes, check() then reports the minimum duration.
    const int minutes = minutesText.trimmed().toInt(&ok);
    return ok ? minutes : 0;
}

FormErrors check(const QString &nameText, const QString &minutesText)
{
    FormErrors errors;
    const QString name = nameText.trimmed();
    if (name.isEmpty())
        errors.name = QCoreApplication::translate("TableControlTab", "Table name is required");
    else if (name.size() > kMaxNameLength)
        errors.name = QCoreApplication::translate("TableControlTab", "Max 10 characters allowed");
    const int minutes = minutesOf(minutesText);
    if (minutes < kMinMinutes)
        errors.minutes = QCoreApplication::translate("TableControlTab", "Minimum duration is 5 minutes");
    else if (minutes > kMaxMinutes)
        errors.minutes = QCoreApplication::translate("TableControlTab", "Maximum duration is 45 minutes");
    return errors;
}

bool isDuplicate(const QList<TableModel> &tables, const QString &name, std::optional<qint64> existingId)
{
    const QString wanted = name.trimmed().toLower();
    for (const TableModel &table : tables) {
        // When a table is being added there is no existingId and no entry is skipped. When one is
        // edited, its own entry is passed over so that it can keep its name.
        if (existingId && table.id() == existingId)
            continue;
        if (table.tableName().trimmed().toLower() == wanted)
            return true;
    }
    return false;
}

QList<TableModel> otherTables(const QList<TableModel> &tables, const TableModel &table)
{
    QList<TableModel> others;
    // Ids are compared as optionals, and two empty ones are equal: if `table` has no id, every
    // entry without an id is left out too.
    for (const TableModel &t : tables)
        if (t.id() != table.id())
            others.append(t);
    return others;
}

QList<TableModel> filter(const QList<TableModel> &tables, const QString &search)
{
    const QString wanted = search.trimmed();
    if (wanted.isEmpty())
        return tables;
    QList<TableModel> found;
    for (const TableModel &t : tables)
        if (t.tableName().contains(wanted, Qt::CaseInsensitive))
            found.append(t);
    return found;
}

QString minutesText(const TableModel &table)
{
    const std::optional<int> minutes = table.defaultMinutes();
    return (minutes ? QString::number(*minutes) : QStringLiteral("-"))
           + QCoreApplication::translate("TableControlTab", " mins");
}

} // namespace TableRules
