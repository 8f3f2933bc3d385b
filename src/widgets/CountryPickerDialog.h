#pragma once

#include "widgets/AppDialog.h"

class QLineEdit;
class QListWidget;

// The phone field's country picker: a white dialog 380 wide with a search
// field ("Search country") over the list of countries, each with its calling
// code, separated by thin lines. A click on a country chooses it.
class CountryPickerDialog : public AppDialog
{
    Q_OBJECT
public:
    explicit CountryPickerDialog(QWidget *parent, const QString &currentRegion = QString());

    // Opens the picker and answers the chosen region code, or an empty string
    // when it was dismissed.
    static QCoro::Task<QString> pick(QWidget *parent, QString currentRegion);

    QString chosenRegion() const { return m_chosen; }
    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }

private:
    void fill(const QString &query);

    QLineEdit *m_search;
    QListWidget *m_list;
    QString m_current;
    QString m_chosen;
};
