#pragma once

#include <QString>

#include <stdexcept>

// Raised when a stored record cannot be read from its map: a required field is
// missing or carries a value of the wrong type. The stores catch it and decide
// whether to skip the row or end the run.
class RecordReadError : public std::runtime_error
{
public:
    RecordReadError(const QString &record, const QString &key, const QString &problem)
        : std::runtime_error(QStringLiteral("%1: \"%2\" %3").arg(record, key, problem).toStdString())
        , m_record(record)
        , m_key(key)
    {}

    QString record() const { return m_record; }
    QString key() const { return m_key; }

private:
    QString m_record;
    QString m_key;
};
