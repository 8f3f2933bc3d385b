/*
 * Decides which profile inputs a new profile may overwrite, whether a picked file can be the logo
 * and whether a PIN entry may be sent. ProfileRefill keeps state: the values last filled, against
 * which the inputs are compared. The two checks keep none and return the first problem as
 * translated text, or nothing.
 */
#include "screens/dashboard/tabs/settings/SettingsRules.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

QStringList ProfileRefill::valuesOf(const ClubSettingsModel &profile)
{
    return {profile.clubName(), profile.username(), profile.phone(), profile.email(), profile.address()};
}

bool ProfileRefill::isTouched(int field, const QString &current) const
{
    // Before the first fill there is nothing to compare with, so text already typed counts as the
    // owner's and an empty input may be filled.
    if (m_lastFilled.size() != kFields)
        return !current.isEmpty();
    return current != m_lastFilled.value(field);
}

QStringList ProfileRefill::refill(const ClubSettingsModel &profile, const QStringList &current)
{
    const QStringList incoming = valuesOf(profile);
    QStringList result;
    for (int i = 0; i < kFields; ++i) {
        const QString now = current.value(i);
        // Example: the phone was filled with 111 and the new profile brings 333. An input now
        // holding 222 keeps 222; one still holding 111 becomes 333.
        result.append(isTouched(i, now) ? now : incoming[i]);
    }
    // Must come after the loop, because isTouched() compares with the previous fill.
    m_lastFilled = incoming;
    // A field that keeps the owner's text stays "touched": it differs from what
    // was filled, so the next profile leaves it alone too.
    return result;
}

namespace LogoCheck {

std::optional<QString> problem(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return QCoreApplication::translate("ClubSettingsTab", "The file cannot be read.");
    // Exactly 2097152 bytes still passes; 2621440 bytes is refused and reported as 2.5 MB.
    if (info.size() > kMaxBytes)
        return QCoreApplication::translate("ClubSettingsTab", "The logo is larger than 2 MB (%1 MB).")
            .arg(QString::number(info.size() / 1048576.0, 'f', 1));
    QImageReader reader(path);
    // The content decides, not the file name's extension, so a renamed file is judged by what it
    // holds.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty())
        return QCoreApplication::translate("ClubSettingsTab", "The file is not an image that can be read.");
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "webp")
        return QCoreApplication::translate("ClubSettingsTab", "Only PNG, JPEG or WebP images can be used as the logo.");
    // A recognised format does not prove that the image data is complete, so the whole image is
    // decoded, last, once the size limit has held.
    if (reader.read().isNull())
        return QCoreApplication::translate("ClubSettingsTab", "The file is not an image that can be read.");
    return std::nullopt;
}

} // namespace LogoCheck

namespace PinRules {

// Two empty entries match each other and are then stopped by the length rule.
std::optional<Alert> check(const QString &currentPin, const QString &newPin, const QString &confirmation, bool pinSet)
{
    if (newPin != confirmation)
        return Alert{QCoreApplication::translate("ClubSettingsTab", "PIN Mismatch"),
                     QCoreApplication::translate("ClubSettingsTab", "New PIN and confirmation PIN do not match.")};
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,8}$"));
    if (!digits.match(newPin).hasMatch())
        return Alert{QCoreApplication::translate("ClubSettingsTab", "Invalid PIN"),
                     QCoreApplication::translate("ClubSettingsTab", "PIN must be 4 to 8 digits (0-9).")};
    if (pinSet && currentPin.isEmpty())
        return Alert{QCoreApplication::translate("ClubSettingsTab", "Missing Current PIN"),
                     QCoreApplication::translate("ClubSettingsTab", "Please enter your current PIN.")};
    return std::nullopt;
}

} // namespace PinRules
