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

    // A stored number as the phone field shows it: its country and the national
    // number without trunk prefix ("+4915112345678" → "DE", "15112345678";
    // "03001234567" → "PK", "3001234567"). What cannot be read keeps the default
    // country and its digits.
    struct Parts
    {
        QString region;
        QString national;
    };
    static Parts split(const QString &stored, const QString &defaultRegion = QStringLiteral("PK"));
    // The one form numbers are saved in (E.164: "+923001234567"); empty without digits.
    static QString normalForm(const QString &region, const QString &national);
    // Why the national number is not a possible number of that country ("too
    // short", "too long"); empty when it is one.
    static QString problem(const QString &region, const QString &national);
};
