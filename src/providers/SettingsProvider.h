#pragma once

#include <QCoroTask>
#include <QObject>

// The club's profile and PIN, loaded from the service.
class SettingsProvider : public QObject
{
    Q_OBJECT
public:
    explicit SettingsProvider(QObject *parent = nullptr);

    // Loads the user's and club's data from the service and keeps the club's PIN
    // locally. Failures stay in this object; nothing is thrown.
    QCoro::Task<> fetchUserData();
    // True once the club record has been loaded in this run.
    bool isClubLoaded() const { return m_clubLoaded; }

signals:
    void changed();

private:
    bool m_clubLoaded = false;
};
