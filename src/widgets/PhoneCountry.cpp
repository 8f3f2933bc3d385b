/*
 * Provides the list of dialling countries and converts phone numbers between stored and typed
 * form, using libphonenumber. The list is loaded once and serves lookup and search. split takes a
 * stored number apart for editing, problem checks what was typed, and normalForm joins region and
 * number again for storage. Parsing failures do not throw; they lead to a fallback value or a
 * message.
 */
#include "widgets/PhoneCountry.h"

#include <QLocale>
#include <QObject>
#include <QRegularExpression>

#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

// Gives the English name whatever the user's locale, for example "DE" becomes "Germany".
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
    // The set delivers regions ordered by code, so they are sorted again by name for display.
    std::sort(countries.begin(), countries.end(), [](const PhoneCountry &a, const PhoneCountry &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return countries;
}

} // namespace

// Loaded on the first call and kept until the program ends, so the returned reference stays valid.
const QList<PhoneCountry> &PhoneCountry::all()
{
    static const QList<PhoneCountry> countries = loadCountries();
    return countries;
}

std::optional<PhoneCountry> PhoneCountry::forRegion(const QString &region)
{
    // Spaces and case are forgiven: " gb " finds "GB".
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
    // The query counts as a calling code only if it is all digits apart from plus signs. "+44"
    // leaves "44" on both sides, so the lengths match; "4a" leaves one digit against two
    // characters and is searched as a name.
    const bool dialQuery = !digits.isEmpty() && digits.size() == QString(q).remove(QLatin1Char('+')).size();
    QList<PhoneCountry> found;
    for (const PhoneCountry &c : all()) {
        // Codes match by prefix, so "4" finds both 44 and 49. Names match anywhere in the text,
        // but a region code must match in full.
        const bool match = dialQuery ? QString::number(c.callingCode).startsWith(digits)
                                     : c.name.contains(q, Qt::CaseInsensitive)
                                           || c.region.compare(q, Qt::CaseInsensitive) == 0;
        if (match)
            found.append(c);
    }
    return found;
}

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Keeps ASCII digits only; QChar::isDigit would also let digits of other scripts through.
QString digitsIn(const QString &text)
{
    QString digits;
    for (const QChar ch : text)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits.append(ch);
    return digits;
}

// The region matters only for text without an international prefix; a number starting with +
// carries its own country.
std::optional<PhoneNumber> parsed(const QString &text, const QString &region)
{
    PhoneNumber number;
    if (PhoneNumberUtil::GetInstance()->Parse(text.trimmed().toStdString(), region.toStdString(), &number)
        != PhoneNumberUtil::NO_PARSING_ERROR)
        return std::nullopt;
    return number;
}

} // namespace

// For example "020 7946 0000" with default region "GB" gives "GB" and "2079460000": the leading
// zero is a trunk prefix and not part of the national number.
PhoneCountry::Parts PhoneCountry::split(const QString &stored, const QString &defaultRegion)
{
    const QString text = stored.trimmed();
    if (digitsIn(text).isEmpty())
        return {defaultRegion, QString()};
    const auto number = parsed(text, defaultRegion);
    // Text that cannot be parsed keeps its digits under the default region, so the user can still
    // correct them.
    if (!number)
        return {defaultRegion, digitsIn(text)};
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    std::string region;
    util->GetRegionCodeForNumber(*number, &region);
    // "ZZ" is the library's code for an unknown region. A number that fits no region's pattern can
    // still have a known calling code, so the main region of that code is tried next.
    if (region.empty() || region == "ZZ")
        util->GetRegionCodeForCountryCode(number->country_code(), &region);
    std::string national;
    util->GetNationalSignificantNumber(*number, &national);
    return {region.empty() || region == "ZZ" ? defaultRegion : QString::fromStdString(region),
            QString::fromStdString(national)};
}

// "GB" with "020 7946 0000" gives "+442079460000". No digits give an empty string.
QString PhoneCountry::normalForm(const QString &region, const QString &national)
{
    const QString digits = digitsIn(national);
    if (digits.isEmpty())
        return {};
    const auto number = parsed(digits, region);
    // Even an unparsable number yields a value: the region's calling code and the digits, or just
    // a plus and the digits when the region is unknown.
    if (!number) {
        const auto country = forRegion(region);
        return country ? country->dialCode() + digits : QStringLiteral("+") + digits;
    }
    std::string formatted;
    PhoneNumberUtil::GetInstance()->Format(*number, PhoneNumberUtil::E164, &formatted);
    return QString::fromStdString(formatted);
}

// Returns the message to show, or an empty string when the number is acceptable.
QString PhoneCountry::problem(const QString &region, const QString &national)
{
    const QString digits = digitsIn(national);
    if (digits.isEmpty())
        return QObject::tr("Enter a valid phone number");
    PhoneNumber number;
    // Parses here and not through parsed(), which drops the error code needed to choose the
    // message.
    switch (PhoneNumberUtil::GetInstance()->Parse(digits.toStdString(), region.toStdString(), &number)) {
    case PhoneNumberUtil::NO_PARSING_ERROR:
        break;
    case PhoneNumberUtil::TOO_LONG_NSN:
        return QObject::tr("Phone number is too long");
    case PhoneNumberUtil::TOO_SHORT_NSN:
    case PhoneNumberUtil::TOO_SHORT_AFTER_IDD:
        return QObject::tr("Phone number is too short");
    default:
        return QObject::tr("Enter a valid phone number");
    }
    // This tests the length for the region, not whether the number is really assigned. Parsing
    // alone accepts numbers that are still too short or too long for their country.
    switch (PhoneNumberUtil::GetInstance()->IsPossibleNumberWithReason(number)) {
    case PhoneNumberUtil::IS_POSSIBLE:
    case PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY:
        return {};
    case PhoneNumberUtil::TOO_SHORT:
        return QObject::tr("Phone number is too short");
    case PhoneNumberUtil::TOO_LONG:
        return QObject::tr("Phone number is too long");
    // Covers the remaining results, such as a length that lies between two permitted ones.
    default:
        return QObject::tr("Enter a valid phone number");
    }
}
