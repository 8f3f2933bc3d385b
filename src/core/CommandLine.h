#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The program's command line, read once with one set of rules: "--name value" and
// "--name=value" both work, and an option given twice takes its last value (as the
// club service reads its own). Options the program does not know are left alone.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments);

    // The option's value, empty when it was not given. `name` is without dashes.
    QString value(const QString &name) const { return m_values.value(name); }
    // Options given that the program does not know, without dashes.
    const QStringList &unknownOptions() const { return m_unknown; }

private:
    QHash<QString, QString> m_values;
    QStringList m_unknown;
};
