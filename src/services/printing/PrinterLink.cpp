/*
 * Sends a job's bytes over a TCP socket or a non-blocking device descriptor and turns the outcome
 * into a PrintResult. send() picks a transmission by printer mode, starts it and suspends in
 * await() until its finished signal. Success, error and timeout alike go through finish(), which
 * keeps the first outcome, frees the socket or descriptor and queues the signal. await() then
 * reads the result and schedules the transmission for deletion.
 */
#include "services/printing/PrinterLink.h"

#include <QCoroSignal>
#include <QDebug>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Whole seconds lose the decimal: 10000 ms gives "10", 2500 ms gives "2.5".
QString seconds(std::chrono::milliseconds limit)
{
    const double s = limit.count() / 1000.0;
    return s == qRound(s) ? QString::number(qRound(s)) : QString::number(s, 'f', 1);
}

// One transmission. It reports once, through `finished`, and cleans up after
// itself; the waiting coroutine holds it through a QPointer only.
class Transmission : public QObject
{
    Q_OBJECT
public:
    Transmission(QByteArray bytes, std::chrono::milliseconds limit)
        : m_bytes(std::move(bytes))
        , m_limit(limit)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &Transmission::onTimeout);
    }

    // The first outcome wins; a later call, such as a timeout after an error, returns at once.
    // Messages must be built before the call, because release() resets the socket whose error text
    // they may quote.
    void finish(bool ok, const QString &message)
    {
        if (m_done)
            return;
        m_done = true;
        m_timer.stop();
        release();
        m_result = PrintResult{ok, message};
        // Queued, so the waiter is surely listening even when we fail at once.
        QMetaObject::invokeMethod(
            this, [this] { emit finished(); }, Qt::QueuedConnection);
    }

    PrintResult result() const { return m_result; }

signals:
    void finished();

protected:
    virtual void onTimeout() = 0;
    // May run inside a signal of the very object being released, so an override must not delete
    // that object directly.
    virtual void release() {}

    QByteArray m_bytes;
    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    bool m_done = false;
    PrintResult m_result;
};

class NetworkTransmission : public Transmission
{
public:
    NetworkTransmission(PrinterSettings printer, QByteArray bytes, std::chrono::milliseconds limit)
        : Transmission(std::move(bytes), limit)
        , m_printer(std::move(printer))
        , m_socket(new QTcpSocket(this))
    {
        connect(m_socket, &QTcpSocket::connected, this, [this] {
            // Lets onTimeout() tell a printer that never answered from one that stopped taking
            // data.
            m_connected = true;
            m_socket->write(m_bytes);
        });
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
            // The signal reports chunks, so they are summed: a 3000-byte job may come as 2000 and
            // then 1000. Closing starts once the sum is complete and the socket's buffer is empty;
            // success is reported later, by disconnected.
            m_written += written;
            if (m_written >= m_bytes.size() && m_socket->bytesToWrite() == 0)
                m_socket->disconnectFromHost();
        });
        connect(m_socket, &QTcpSocket::disconnected, this, [this] {
            if (m_written >= m_bytes.size())
                finish(true, {});
            else
                finish(false, QStringLiteral("Printer at %1 closed the connection before the receipt was sent.")
                                  .arg(m_printer.describe()));
        });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // A printer may hang up as soon as it has everything; that is no failure.
            if (error == QAbstractSocket::RemoteHostClosedError && m_written >= m_bytes.size()) {
                finish(true, {});
                return;
            }
            finish(false, describeError(error));
        });
    }

    void start()
    {
        // Started before connecting, so name lookup and connection time count against the limit.
        m_timer.start(m_limit);
        m_socket->connectToHost(m_printer.host, m_printer.port);
    }

private:
    // Reads errorString(), so it must run before finish() aborts the socket.
    QString describeError(QAbstractSocket::SocketError error) const
    {
        const QString where = m_printer.describe();
        switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QStringLiteral("Printer at %1 refused the connection. Is it switched on?").arg(where);
        case QAbstractSocket::HostNotFoundError:
            return QStringLiteral("Printer address %1 was not found.").arg(m_printer.host);
        case QAbstractSocket::NetworkError:
            return QStringLiteral("Printer at %1 cannot be reached: %2").arg(where, m_socket->errorString());
        default:
            return QStringLiteral("Printing to %1 failed: %2").arg(where, m_socket->errorString());
        }
    }

    void onTimeout() override
    {
        const QString where = m_printer.describe();
        finish(false,
               m_connected
                   ? QStringLiteral("Printer at %1 did not take the receipt within %2 seconds.")
                         .arg(where, seconds(m_limit))
                   : QStringLiteral("Printer at %1 did not answer within %2 seconds.").arg(where, seconds(m_limit)));
    }

    void release() override
    {
        // Signals are cut first because abort() on a connected socket emits disconnected, which
        // would call back into finish() while it is still running.
        m_socket->disconnect(this);
        m_socket->abort();
    }

    PrinterSettings m_printer;
    QTcpSocket *m_socket;
    bool m_connected = false;
    qint64 m_written = 0;
};

#ifdef Q_OS_UNIX
class DeviceTransmission : public Transmission
{
public:
    DeviceTransmission(QString path, QByteArray bytes, std::chrono::milliseconds limit)
        : Transmission(std::move(bytes), limit)
        , m_path(std::move(path))
    {}

    // Covers a transmission destroyed before it finished; after finish() there is nothing left to
    // close.
    ~DeviceTransmission() override { release(); }

    void start()
    {
        m_timer.start(m_limit);
        // Only a device node the staff named: never create, truncate or follow into
        // a plain file. The check is made on the opened descriptor itself.
        m_fd = ::open(m_path.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) {
            finish(false, QStringLiteral("Cannot open printer device %1: %2")
                              .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        struct stat info
        {};
        if (::fstat(m_fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
            finish(false, QStringLiteral("%1 is not a printer device.").arg(m_path));
            return;
        }
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &DeviceTransmission::writeSome);
    }

private:
    void writeSome()
    {
        // A write may take part of the data, so m_written marks where to resume: if 4096 of 5000
        // bytes are taken, the next write offers the remaining 904, possibly on a later
        // activation.
        while (m_written < m_bytes.size()) {
            const ssize_t n = ::write(m_fd, m_bytes.constData() + m_written, size_t(m_bytes.size() - m_written));
            if (n > 0) {
                m_written += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return; // the notifier calls again when there is room
            // A write that returns 0 sets no errno, so it is reported as EIO rather than with a
            // stale error.
            finish(false, QStringLiteral("Printing to %1 failed: %2")
                              .arg(m_path, QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO))));
            return;
        }
        finish(true, {});
    }

    void onTimeout() override
    {
        finish(false, QStringLiteral("Printer device %1 did not take the receipt within %2 seconds.")
                          .arg(m_path, seconds(m_limit)));
    }

    void release() override
    {
        if (m_notifier) {
            // The notifier must stop watching before its descriptor is closed. It is deleted later
            // because this can run inside its own activated signal, through writeSome(). Resetting
            // both members makes a second call harmless.
            m_notifier->setEnabled(false);
            m_notifier->deleteLater();
            m_notifier = nullptr;
        }
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    QString m_path;
    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    qint64 m_written = 0;
};
#endif

QCoro::Task<PrintResult> await(Transmission *transmission)
{
    // Turns null if the transmission is deleted during the wait, which then reads as a cancelled
    // job instead of a dangling pointer.
    const QPointer<Transmission> guard(transmission);
    co_await qCoro(transmission, &Transmission::finished);
    PrintResult result = guard ? guard->result() : PrintResult{false, QStringLiteral("The print job was cancelled.")};
    if (guard)
        guard->deleteLater();
    co_return result;
}

} // namespace

namespace PrinterLink {

// The arguments are taken by value because the coroutine may outlive the caller's own copies. The
// transmissions have no parent; await() is what disposes of them.
QCoro::Task<PrintResult> send(PrinterSettings printer, QByteArray bytes, std::chrono::milliseconds limit)
{
    switch (printer.mode) {
    case PrinterSettings::Mode::Network: {
        auto *job = new NetworkTransmission(printer, std::move(bytes), limit);
        job->start();
        co_return co_await await(job);
    }
    case PrinterSettings::Mode::Device: {
#ifdef Q_OS_UNIX
        auto *job = new DeviceTransmission(printer.devicePath, std::move(bytes), limit);
        job->start();
        co_return co_await await(job);
#else
        co_return PrintResult{false, QStringLiteral("Printing to a device path is not available on this system; "
                                                    "use a network printer.")};
#endif
    }
    case PrinterSettings::Mode::None:
        break;
    }
    co_return PrintResult{false, QStringLiteral("No printer is set.")};
}

} // namespace PrinterLink

#include "PrinterLink.moc"
