#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// How the per-entity services read the parts of an answer they use.
namespace ServiceAnswers {

// "data" when it is a list whose every element is an object; otherwise empty.
QList<QVariantMap> listOfObjects(const QVariantMap &answer);

// A JSON true; anything else (false, 1, "true", absent) is not.
bool isTrue(const QVariant &value);

// The answer's "message" when it carries a text worth showing (a string that is
// not blank), else the fallback.
QString messageOr(const QVariantMap &answer, const QString &fallback);

// A JSON number truncated toward zero; none for anything else, and for numbers
// that do not fit a 64-bit integer.
std::optional<qint64> truncatedInteger(const QVariant &value);

// "data"."id" of a create answer, truncated to an integer. An answer without one
// raises ApiException ("Something went wrong"): the record was not confirmed.
qint64 createdId(const QVariantMap &answer, const QString &what);

// "data" as an object; raises ApiException when it is not one.
QVariantMap dataObject(const QVariantMap &answer, const QString &what);

} // namespace ServiceAnswers
