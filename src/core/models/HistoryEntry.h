#pragma once

#include <QString>
#include <QVariant>

// One line of a member's khata ledger, as the service keeps it.
class HistoryEntry
{
public:
    struct Fields
    {
        QString date;
        QString type; // "payment" for money received; anything else is a debit
        double amount = 0;
        QString description;
        double balanceAfter = 0;

        bool operator==(const Fields &) const = default;
    };

    HistoryEntry() = default;
    explicit HistoryEntry(Fields fields)
        : m_fields(std::move(fields))
    {}

    // Absent fields take their defaults; a field of the wrong type throws
    // RecordReadError (the member then shows no history rather than a wrong one).
    static HistoryEntry fromJson(const QVariantMap &map);
    QVariantMap toJson() const;

    QString date() const { return m_fields.date; }
    QString type() const { return m_fields.type; }
    double amount() const { return m_fields.amount; }
    QString description() const { return m_fields.description; }
    double balanceAfter() const { return m_fields.balanceAfter; }

    bool isPayment() const { return m_fields.type == QLatin1String("payment"); }

    bool operator==(const HistoryEntry &) const = default;

private:
    Fields m_fields;
};
