#pragma once

#include "core/models/TableModel.h"

#include <QList>
#include <QString>

#include <optional>

// The rules of the table control tab without its screen: the add/edit form's
// checks, the duplicate-name rule, the tables a deleted table's games can move
// to, and the search.
namespace TableRules {

constexpr int kMaxNameLength = 10;
constexpr int kMinMinutes = 5;
constexpr int kMaxMinutes = 45;

struct FormErrors
{
    QString name; // empty: fine
    QString minutes; // empty: fine
    bool ok() const { return name.isEmpty() && minutes.isEmpty(); }
};

// The name trimmed and the minutes text read as a whole number (0 when it is
// not one) are checked together, so both errors can show at once.
FormErrors check(const QString &nameText, const QString &minutesText);
// The minutes text as the form reads it: trimmed, whole number, else 0.
int minutesOf(const QString &minutesText);

// True when another table (not `existingId`) already has this name, compared
// trimmed and in any letter case.
bool isDuplicate(const QList<TableModel> &tables, const QString &name, std::optional<qint64> existingId);

// Every table but `table` (by local id).
QList<TableModel> otherTables(const QList<TableModel> &tables, const TableModel &table);

// The tables whose name contains the search (any letter case, surrounding
// blanks ignored); an empty search shows them all. The list's order is kept.
QList<TableModel> filter(const QList<TableModel> &tables, const QString &search);

// The minutes chip: "25 mins", or "- mins" without a duration.
QString minutesText(const TableModel &table);

} // namespace TableRules
