#pragma once

#include <QList>
#include <QString>

#include <optional>

// A country of the phone country picker: the region code ("PK"), its calling
// code (92) and its English name ("Pakistan"). The list is every region
// libphonenumber knows, named through QLocale, sorted by name.
struct PhoneCountry
{
    QString region;
    int callingCode = 0;
    QString name;

    // "+92"
    QString dialCode() const { return QStringLiteral("+%1").arg(callingCode); }

    static const QList<PhoneCountry> &all();
    static std::optional<PhoneCountry> forRegion(const QString &region);
    // Countries whose name contains the query (any case), whose region code is
    // the query, or whose calling code starts with the query's digits ("+9", "92").
    // An empty query gives them all.
    static QList<PhoneCountry> search(const QString &query);
};
