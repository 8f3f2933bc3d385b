#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QWebSocket;

// The club service's live channel as a counter holds it: opened with the sign-in token,
// opened again after a growing wait whenever it drops (or the service has none, an older
// one), and what it hears folded into one storesChanged() for every store named within
// the coalescing window, so that a burst of writes costs one pull. Only names of stores
// travel on it; the pull itself is the synchronisation's.
class LiveChannel : public QObject
{
    Q_OBJECT
public:
    struct Settings
    {
        QString baseUrl;                 // the service, http(s)://host[:port]
        std::function<QString()> token;  // the sign-in's token; empty: signed out
        int coalesceMs = 100;
        int firstRetryMs = 1000;
        int maxRetryMs = 60000;
    };

    explicit LiveChannel(Settings settings, QObject *parent = nullptr);
    ~LiveChannel() override;

    // Opens the channel and keeps it open until stop().
    void start();
    void stop();
    bool isLive() const { return m_live; }
    // How long the next reopening waits (for the tests and the status tip).
    int retryDelayMs() const { return m_retryMs; }
    // The service's clock minus this machine's, as its greeting said; nothing before one.
    std::optional<qint64> clockOffsetMs() const { return m_offsetMs; }

    // "ws(s)://…/api/live" for a service address.
    static QString channelUrl(const QString &baseUrl);

signals:
    void liveChanged(bool live);
    void storesChanged(const QStringList &stores);

private:
    void open();
    void onConnected();
    void onDisconnected();
    void onMessage(const QString &text);
    void setLive(bool live);
    void scheduleReopen();

    Settings m_settings;
    QWebSocket *m_socket;
    QTimer m_reopen;
    QTimer m_coalesce;
    QStringList m_pending;
    bool m_running = false;
    bool m_live = false;
    int m_retryMs;
    std::optional<qint64> m_offsetMs;
};
