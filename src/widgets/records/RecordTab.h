#pragma once

#include "widgets/records/SyncSource.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <type_traits>

class QAbstractItemModel;
class RecordHeader;
class RecordRowDelegate;
class RecordTabPage;
class RecordTable;

// What the record tabs (members, canteen, expenses, prices, tables) share: the
// page with its header, and one list shown two ways over one model, a table on
// the desktop and cards on the mobile layout, switched when the window crosses
// the breakpoint. A tab fills in its header, the lists' texts, its delegates and
// what its row buttons do:
//
//   auto *lists = makeLists({.heading = tr("All Members"), …}, m_model, memberDelegates::row(),
//                           memberDelegates::card());
//   setBody(lists);
//   onLoadWanted([this] { m_provider->loadMembers(); });
//   onRowAction(m_model, &MembersListModel::member, {{memberActions::edit, [this](MemberModel m) { … }}});
class RecordTab : public QWidget
{
    Q_OBJECT
public:
    RecordHeader *header() const;
    RecordTable *desktopTable() const { return m_table; }
    RecordTable *mobileList() const { return m_cards; }
    // The list the operator sees (desktop or mobile).
    RecordTable *currentList() const;

protected:
    // The texts and names both lists share.
    struct Lists
    {
        QString heading;
        QPixmap icon;
        QString noun;
        QString emptyText;
        QString emptyStateName; // empty: the empty state keeps its own name
        QString tableName;
        QString cardsName;
        // Whatever else one list needs (a badge, its loading picture), before
        // its model and delegate are set.
        std::function<void(RecordTable *list, bool mobile)> extra;
    };

    // A row button's action and what it does with a copy of the row's record.
    template <typename Record>
    struct RowHandler
    {
        QString action;
        std::function<void(Record)> run;
    };

    RecordTab(RecordHeader *header, QWidget *parent);

    RecordTabPage *page() const { return m_page; }
    // Builds the table and the cards over `model` (each view takes its delegate)
    // and answers the stack that holds them, for setBody().
    QWidget *makeLists(const Lists &lists, QAbstractItemModel *model, RecordRowDelegate *rowDelegate,
                       RecordRowDelegate *cardDelegate);
    // The page's body: the lists, with `above` (an error banner) over them.
    void setBody(QWidget *lists, QWidget *above = nullptr);
    // `load` runs right after the first frame, on F5 and on the refresh button.
    void onLoadWanted(const std::function<void()> &load);
    // `first` runs right after the first frame; `again` on F5 and on the refresh
    // button (for a provider whose plain load is done once per run).
    void onLoadWanted(const std::function<void()> &first, const std::function<void()> &again);
    void setListsLoading(bool loading);
    void setListsEmptyText(const QString &text);
    // The empty lists' text: `noMatch` (its %1 the trimmed search) while a search
    // hides every record there is, `none` otherwise.
    void setListsEmptyText(bool anyRecords, const QString &search, const QString &noMatch, const QString &none);

    // The sync button of `provider`; `load` (the provider's reload from the local
    // store) follows each synchronisation the button starts.
    template <typename Provider>
    void setSyncThenLoad(Provider *provider, QCoro::Task<> (Provider::*load)())
    {
        SyncSource source = SyncSource::of(provider);
        source.syncNow = [provider = QPointer<Provider>(provider), load] { syncThenLoad(provider, load); };
        setSyncSource(std::move(source));
    }

    // What a press on a row's button does, with the record the row showed when it
    // was pressed: read at the press, acted on once the view is done with the
    // event, so a reload or a sync in between cannot put another record there.
    template <typename Model, typename Record>
    void onRowAction(const Model *model, const Record &(Model::*recordAt)(int) const,
                     QList<RowHandler<std::type_identity_t<Record>>> handlers)
    {
        connectRowPresses([this, model, recordAt, handlers](int row, const QString &action) {
            if (row < 0 || row >= model->rowCount())
                return;
            for (const RowHandler<Record> &handler : handlers) {
                if (handler.action == action) {
                    QMetaObject::invokeMethod(
                        this, [run = handler.run, record = Record((model->*recordAt)(row))] { run(record); },
                        Qt::QueuedConnection);
                    return;
                }
            }
        });
    }

    // Opens a dialog of this tab once the search field has let go of the focus
    // (`open` answers the dialog's task). The answer is empty, or false, when the
    // tab is gone by the time the dialog closes.
    template <typename Open>
    auto askAfterSearch(Open open) -> decltype(open())
    {
        using Answer = typename decltype(open())::value_type;
        releaseSearchFocus();
        const QPointer<RecordTab> self(this);
        Answer answer = co_await open();
        if (!self)
            co_return Answer{};
        co_return answer;
    }

private:
    template <typename Provider>
    static QCoro::Task<> syncThenLoad(QPointer<Provider> provider, QCoro::Task<> (Provider::*load)())
    {
        if (!provider)
            co_return;
        co_await provider->syncNow();
        if (provider)
            co_await (provider.data()->*load)();
    }

    void setSyncSource(SyncSource source);
    void releaseSearchFocus();
    void connectRowPresses(std::function<void(int row, const QString &action)> handler);

    RecordTabPage *m_page;
    RecordTable *m_table = nullptr;
    RecordTable *m_cards = nullptr;
};
