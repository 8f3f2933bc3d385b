#include "widgets/PhoneCountry.h"

#include <QLocale>
#include <QRegularExpression>

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

QString englishName(const QString &region)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(region);
    if (territory == QLocale::AnyTerritory)
        return region; // a few dialling regions (Ascension, Tristan da Cunha) have no QLocale entry
    return QLocale::territoryToString(territory);
}

QList<PhoneCountry> loadCountries()
{
    using i18n::phonenumbers::PhoneNumberUtil;
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util->GetSupportedRegions(&regions);
    QList<PhoneCountry> countries;
    countries.reserve(int(regions.size()));
    for (const std::string &r : regions) {
        const QString region = QString::fromStdString(r);
        countries.append({region, util->GetCountryCodeForRegion(r), englishName(region)});
    }
    std::sort(countries.begin(), countries.end(), [](const PhoneCountry &a, const PhoneCountry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return countries;
}

} // namespace

const QList<PhoneCountry> &PhoneCountry::all()
{
    static const QList<PhoneCountry> countries = loadCountries();
    return countries;
}

std::optional<PhoneCountry> PhoneCountry::forRegion(const QString &region)
{
    const QString code = region.trimmed().toUpper();
    for (const PhoneCountry &c : all()) {
        if (c.region == code)
            return c;
    }
    return std::nullopt;
}

QList<PhoneCountry> PhoneCountry::search(const QString &query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return all();
    QString digits = q;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const bool dialQuery = !digits.isEmpty() && digits.size() == QString(q).remove(QLatin1Char('+')).size();
    QList<PhoneCountry> found;
    for (const PhoneCountry &c : all()) {
        const bool match = dialQuery ? QString::number(c.callingCode).startsWith(digits)
                                     : c.name.contains(q, Qt::CaseInsensitive)
                                           || c.region.compare(q, Qt::CaseInsensitive) == 0;
        if (match)
            found.append(c);
    }
    return found;
}
