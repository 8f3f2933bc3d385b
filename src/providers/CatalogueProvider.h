#pragma once

#include "providers/FailureText.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtDebug>

#include <functional>
#include <optional>

template <typename Model>
class RecordList;

// Common ground of the catalogue state objects (tables, price lists, expenses,
// products, members): the two busy flags and the changed() signal screens observe.
class CatalogueProvider : public QObject
{
    Q_OBJECT
public:
    bool isLoading() const { return m_isLoading; }
    bool isSyncing() const { return m_isSyncing; }
    // Why the last add or edit was not stored, in words for the dialog that asked
    // for it; none once one was.
    std::optional<QString> saveError() const { return m_saveError; }

signals:
    void changed();

protected:
    explicit CatalogueProvider(QObject *parent = nullptr);

    // Each of these notifies.
    void setLoading(bool loading);
    void setSyncing(bool syncing);

    template <typename Model>
    using Fetch = std::function<QCoro::Task<QList<Model>>()>;

    // A load under the busy flag: isLoading on (notify), the list replaced by what
    // the store answers, isLoading off (notify). A failure keeps the old list and
    // is answered as its text.
    // onLoaded runs after a successful load, before the last notification;
    // onFailed after a failed one, likewise.
    template <typename Model>
    QCoro::Task<std::optional<QString>> loadList(RecordList<Model> &list, Fetch<Model> fetch,
                                                 std::function<void()> onLoaded = {},
                                                 std::function<void(const QString &)> onFailed = {});

    // A synchronisation of the entity followed by a reload, under isSyncing. A
    // call while one runs returns at once (with no failure). A failure keeps the
    // old list and is answered as its text.
    template <typename Model>
    QCoro::Task<std::optional<QString>> syncList(RecordList<Model> &list, std::function<QCoro::Task<>()> sync,
                                                 Fetch<Model> fetch, std::function<void()> onLoaded = {},
                                                 std::function<void(const QString &)> onFailed = {});

    // Runs a store change under isLoading; the stored record, or none (with the
    // failure's text in *failure when given, and its reason in saveError()).
    template <typename Model, typename Change>
    std::optional<Model> changeUnderLoading(Change change, std::optional<QString> *failure = nullptr);
    // Runs an add or edit without the busy flag: the stored record, or none with
    // saveError() saying why. `what` names the change in the log ("Create").
    template <typename Model, typename Change>
    std::optional<Model> storeChange(const QString &what, Change change);

    // Names the catalogue in the debug log.
    virtual QString logName() const = 0;

private:
    bool m_isLoading = false;
    bool m_isSyncing = false;
    std::optional<QString> m_saveError;
};

// A list of records held in memory by a catalogue state object. Records are
// matched by their local id, or by their service id where the caller says so.
template <typename Model>
class RecordList
{
public:
    const QList<Model> &items() const { return m_items; }
    void assign(QList<Model> items) { m_items = std::move(items); }
    void append(const Model &record) { m_items.append(record); }
    void prepend(const Model &record) { m_items.prepend(record); }

    // Number of records whose changes the service has not acknowledged.
    int unsyncedCount() const
    {
        int count = 0;
        for (const Model &record : m_items)
            count += record.isSynced() == 0 ? 1 : 0;
        return count;
    }

    std::optional<Model> findById(qint64 id) const
    {
        for (const Model &record : m_items)
            if (record.id() == id)
                return record;
        return std::nullopt;
    }

    // Replaces every entry with the record's local id; false when none matched.
    bool replaceById(const Model &record)
    {
        if (!record.id())
            return false;
        bool found = false;
        for (Model &entry : m_items) {
            if (entry.id() == record.id()) {
                entry = record;
                found = true;
            }
        }
        return found;
    }

    // Removes every entry with the record's local id, and when byServerId is set
    // and the record has a service id, every entry with that service id as well.
    qsizetype removeMatching(const Model &record, bool byServerId)
    {
        const auto id = record.id();
        const auto serverId = byServerId ? record.serverId() : std::nullopt;
        return m_items.removeIf(
            [&](const Model &entry) { return (id && entry.id() == id) || (serverId && entry.serverId() == serverId); });
    }

private:
    QList<Model> m_items;
};

template <typename Model>
QCoro::Task<std::optional<QString>> CatalogueProvider::loadList(RecordList<Model> &list, Fetch<Model> fetch,
                                                                std::function<void()> onLoaded,
                                                                std::function<void(const QString &)> onFailed)
{
    setLoading(true);
    const QPointer<CatalogueProvider> self(this);
    std::optional<QString> failure;
    try {
        QList<Model> loaded = co_await fetch();
        if (!self)
            co_return failure;
        list.assign(std::move(loaded));
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return failure;
    if (failure) {
        qWarning().noquote() << QStringLiteral("[%1] Load failed: %2").arg(logName(), *failure);
        if (onFailed)
            onFailed(*failure);
    } else if (onLoaded) {
        onLoaded();
    }
    setLoading(false);
    co_return failure;
}

template <typename Model>
QCoro::Task<std::optional<QString>> CatalogueProvider::syncList(RecordList<Model> &list,
                                                                std::function<QCoro::Task<>()> sync, Fetch<Model> fetch,
                                                                std::function<void()> onLoaded,
                                                                std::function<void(const QString &)> onFailed)
{
    if (m_isSyncing)
        co_return std::nullopt;
    setSyncing(true);
    const QPointer<CatalogueProvider> self(this);
    std::optional<QString> failure;
    try {
        co_await sync();
        if (!self)
            co_return failure;
        QList<Model> loaded = co_await fetch();
        if (!self)
            co_return failure;
        list.assign(std::move(loaded));
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    if (!self)
        co_return failure;
    if (failure) {
        qWarning().noquote() << QStringLiteral("[%1] Sync failed: %2").arg(logName(), *failure);
        if (onFailed)
            onFailed(*failure);
    } else if (onLoaded) {
        onLoaded();
    }
    setSyncing(false);
    co_return failure;
}

template <typename Model, typename Change>
std::optional<Model> CatalogueProvider::changeUnderLoading(Change change, std::optional<QString> *failure)
{
    setLoading(true);
    m_saveError.reset();
    std::optional<Model> stored;
    try {
        stored = change();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        qWarning().noquote() << QStringLiteral("[%1] Change failed: %2").arg(logName(), text);
        m_saveError = saveFailureText(std::current_exception());
        if (failure)
            *failure = text;
    }
    setLoading(false);
    return stored;
}

template <typename Model, typename Change>
std::optional<Model> CatalogueProvider::storeChange(const QString &what, Change change)
{
    m_saveError.reset();
    std::optional<Model> stored;
    try {
        stored = change();
    } catch (...) {
        qWarning().noquote()
            << QStringLiteral("[%1] %2 failed: %3").arg(logName(), what, failureText(std::current_exception()));
        m_saveError = saveFailureText(std::current_exception());
    }
    emit changed();
    return stored;
}
