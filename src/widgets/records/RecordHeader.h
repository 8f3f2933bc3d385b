#pragma once

#include "widgets/records/SyncSource.h"

#include <QIcon>
#include <QWidget>

class DialogPrimaryButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class SyncButton;

// The head of a record tab: the title with its breadcrumb ("Home" › page; none
// when the page is empty), a
// search field, a refresh button (F5 does the same), the sync button and the
// add button. The mobile arrangement puts the add button beside the title, the
// search field full-width under them and leaves the sync button out.
//
//   auto *header = new RecordHeader({.title = "Club Members", .breadcrumb = "Member Directory",
//                                    .searchHint = "Search anything...",
//                                    .mobileSearchHint = "Search members...",
//                                    .addText = "REGISTER NEW MEMBER", .mobileAddText = "Add Member"});
//   header->setSyncSource(SyncSource::of(provider));
//   connect(header, &RecordHeader::searchChanged, …);
class RecordHeader : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        QString breadcrumb;
        QString searchHint;
        QString mobileSearchHint; // empty: the desktop hint
        QString addText; // empty: no add button
        QString mobileAddText; // empty: the desktop text
        QIcon addIcon;
        // Non-empty: a green button after the search field (desktop only) that
        // submits the search, as Return does.
        QString searchButtonText;
    };

    explicit RecordHeader(Options options, QWidget *parent = nullptr);

    void setMobile(bool mobile);
    bool isMobile() const { return m_mobile; }
    // Without a source the sync button stays hidden.
    void setSyncSource(SyncSource source);

    QString searchText() const;
    void setSearchText(const QString &text);
    QLineEdit *searchField() const { return m_search; }
    SyncButton *syncButton() const { return m_sync; }
    DialogPrimaryButton *addButton() const { return m_add; }
    QToolButton *refreshButton() const { return m_refresh; }
    // A place in the title row for a count badge or a filter (desktop and mobile).
    void addExtraWidget(QWidget *widget);
    // A control after the search field (a period filter): after the search
    // button on the desktop, beside the search field on the mobile layout.
    void addSearchRowWidget(QWidget *widget);
    // The search button of Options::searchButtonText, or null.
    DialogPrimaryButton *searchButton() const { return m_searchButton; }

signals:
    // Every change of the search text.
    void searchChanged(const QString &text);
    // Return in the search field.
    void searchSubmitted(const QString &text);
    void addClicked();
    void refreshRequested();

private:
    void arrange();

    Options m_options;
    bool m_mobile = false;
    bool m_hasSync = false;
    QGridLayout *m_grid;
    QWidget *m_titleBlock;
    QLabel *m_title;
    QLineEdit *m_search;
    QToolButton *m_refresh;
    SyncButton *m_sync;
    DialogPrimaryButton *m_add;
    QList<QWidget *> m_extras;
    DialogPrimaryButton *m_searchButton = nullptr;
    QList<QWidget *> m_searchRowExtras;
};
