#pragma once

#include "widgets/records/RecordColumns.h"

#include <QFrame>
#include <QPixmap>

class EmptyState;
class QAbstractItemModel;
class QHBoxLayout;
class QLabel;
class QListView;
class QStackedWidget;
class RecordRowDelegate;

// The list of a record tab, in a white card (desktop) or as a column of cards
// (mobile): a heading with its icon, the column captions, the rows painted by a
// RecordRowDelegate over a Qt item model (only the rows on screen are painted,
// so thousands redraw at once), the footer "Showing 1 to N of N <noun>", and the
// empty state in place of the rows when there are none. setLoading() puts a
// loading indicator in place of the rows.
//
//   auto *table = new RecordTable(RecordTable::Style::Table, this);
//   table->setHeading("All Members", icon);
//   table->setNoun("members");
//   table->setEmptyText("No members found");
//   table->setModel(model);                  // rows from the model's rowCount()
//   table->setDelegate(memberDelegates::row());  // its columns too
//   connect(delegate, &RecordRowDelegate::actionTriggered, …);
class RecordTable : public QFrame
{
    Q_OBJECT
public:
    enum class Style { Table, Cards };

    explicit RecordTable(Style style, QWidget *parent = nullptr);

    void setHeading(const QString &text, const QPixmap &icon = {});
    // Widgets at the right of the heading (a count badge, a filter).
    void addHeadingWidget(QWidget *widget);
    void setNoun(const QString &noun);
    void setEmptyText(const QString &text);
    // Takes ownership; shown instead of the rows while loading (default: a spinner).
    void setLoadingWidget(QWidget *widget);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // The footer under the rows; off for a compact table (a dialog's history).
    void setFooterVisible(bool visible);
    // Whether the footer stays under an empty list ("Showing 1 to 0 of 0 …");
    // off by default.
    void setFooterWhenEmpty(bool shown);
    // The heading bar; off when the heading is not wanted.
    void setHeadingVisible(bool visible);

    void setModel(QAbstractItemModel *model);
    // The view takes the delegate; its columns give the caption row.
    void setDelegate(RecordRowDelegate *delegate);
    RecordRowDelegate *delegate() const { return m_delegate; }
    QListView *view() const { return m_view; }

    // "Showing 1 to N of N <noun>".
    static QString footerText(int count, const QString &noun);
    QString footer() const;
    bool isShowingEmptyState() const;
    EmptyState *emptyState() const { return m_empty; }

    // Where row `row` sits in the view (for tests: pressing a row's button).
    QRect rowRect(int row) const;

private:
    void refreshRows();
    void refreshCaptions();

    Style m_style;
    QWidget *m_headingBar;
    QLabel *m_headingIcon;
    QLabel *m_headingText;
    QHBoxLayout *m_headingLayout;
    QWidget *m_captions;
    QStackedWidget *m_stack;
    QListView *m_view;
    EmptyState *m_empty;
    QWidget *m_loadingWidget;
    QLabel *m_footer;
    QAbstractItemModel *m_model = nullptr;
    RecordRowDelegate *m_delegate = nullptr;
    QString m_noun;
    bool m_loading = false;
    bool m_footerWanted = true;
    bool m_footerWhenEmpty = false;
};
