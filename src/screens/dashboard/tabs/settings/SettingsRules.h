#pragma once

#include "core/models/ClubSettingsModel.h"

#include <QString>
#include <QStringList>

#include <optional>

// The rules of the club settings tab without its screen.

// Refilling the five profile inputs (club name, user name, phone, e-mail,
// address, in that order) when a new profile arrives: an input the owner has
// changed since it was last filled keeps its text; the others take the new
// profile's values.
class ProfileRefill
{
public:
    static constexpr int kFields = 5;
    static QStringList valuesOf(const ClubSettingsModel &profile);

    // What the inputs should hold once `profile` has arrived, given what they hold now.
    QStringList refill(const ClubSettingsModel &profile, const QStringList &current);
    // The owner's texts were just sent: an input still holding what was sent
    // counts as untouched, so the answer's values may replace it.
    void markSent(const QStringList &sent) { m_lastFilled = sent; }
    QStringList lastFilled() const { return m_lastFilled; }
    void restoreFilled(const QStringList &filled) { m_lastFilled = filled; }
    bool isTouched(int field, const QString &current) const;

private:
    QStringList m_lastFilled; // empty until the first fill
};

// The checks a picked logo file must pass before it is sent.
namespace LogoCheck {
constexpr qint64 kMaxBytes = 2LL * 1024 * 1024;
// Why the file cannot be the logo, or nothing when it can.
std::optional<QString> problem(const QString &path);
} // namespace LogoCheck

// The PIN dialog's checks, in their order; the first failure is the alert. The
// current PIN is asked for only when one is set (`pinSet`): a first PIN has none.
namespace PinRules {
struct Alert
{
    QString title;
    QString message;
};
std::optional<Alert> check(const QString &currentPin, const QString &newPin, const QString &confirmation,
                           bool pinSet = true);
} // namespace PinRules
