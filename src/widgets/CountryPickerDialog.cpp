/*
 * Lets the user pick a country by typing into a search field above a list. Each text change
 * rebuilds the list from PhoneCountry::search, and every row carries its region and calling code
 * as item data. Choosing a row stores the region in m_chosen and then accepts the dialog. pick
 * awaits that outcome and reads the region before it schedules the dialog's deletion.
 */
#include "widgets/CountryPickerDialog.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/AppIcons.h"
#include "widgets/PhoneCountry.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Qt::UserRole itself holds the region code, so the calling code takes the next role.
constexpr int dialCodeRole = Qt::UserRole + 1;

// Each row: the country's name, and its calling code at the right in grey.
class CountryRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class draws the background, selection and name first; the calling code goes on top,
    // or the row's background would cover it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // The view shares one painter between rows, so the font and pen are restored for the next
        // one.
        painter->save();
        painter->setFont(option.font);
        painter->setPen(AppTheme::colors().textSecondary);
        // The right edge is pulled in by 12 px as a margin.
        painter->drawText(option.rect.adjusted(0, 0, -12, 0), Qt::AlignVCenter | Qt::AlignRight,
                          index.data(dialCodeRole).toString());
        painter->restore();
    }
};

} // namespace

CountryPickerDialog::CountryPickerDialog(QWidget *parent, const QString &currentRegion)
    : AppDialog(parent)
    , m_search(new QLineEdit)
    , m_list(new QListWidget)
    , m_current(currentRegion)
{
    setObjectName(QStringLiteral("countryPicker"));
    setMaxWidth(380);

    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    m_search->setObjectName(QStringLiteral("countrySearch"));
    m_search->setPlaceholderText(tr("Search country"));
    m_search->addAction(AppIcons::icon(AppIcons::Name::Search, AppTheme::colors().textSecondary),
                        QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    const AppColorScheme &c = AppTheme::colors();
    // On focus the border grows from 1 to 2 px and the side padding shrinks from 10 to 9, so the
    // text stays 11 px from the edge and does not jump sideways.
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                       " min-height: 44px; padding: 0px 10px; font-size: 14px; }"
                       "QLineEdit:focus { border: 2px solid %4; padding: 0px 9px; }")
            .arg(c.inputFill.name(), c.textPrimary.name(), c.border.name(), c.primary.name()));
    layout->addWidget(m_search);

    m_list->setObjectName(QStringLiteral("countryList"));
    m_list->setFont(AppTextStyles::font(14));
    m_list->setMinimumHeight(360);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new CountryRowDelegate(m_list));
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { background-color: %1; color: %2; border: none; outline: none; }"
                       "QListWidget::item { padding: 10px 4px; border-bottom: 1px solid %3; color: %2; }"
                       "QListWidget::item:selected { background-color: rgba(16, 185, 129, 0.08); color: %4; }"
                       "QListWidget::item:hover { background-color: %5; }")
            .arg(c.surface.name(), c.textPrimary.name(), c.border.name(), c.primary.name(), c.background.name()));
    layout->addWidget(m_list);
    setContent(body);

    // Connected before the first fill, which is called directly below because the search field's
    // text has not changed yet.
    connect(m_search, &QLineEdit::textChanged, this, &CountryPickerDialog::fill);
    // m_chosen must be set before accept(), since pick reads it once the dialog has been accepted.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    // Activation covers choosing the current row with the keyboard, which itemClicked does not
    // report.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    fill(QString());
    m_search->setFocus();
}

// Replaces all rows with the countries that match the query; an empty query lists every country.
void CountryPickerDialog::fill(const QString &query)
{
    m_list->clear();
    for (const PhoneCountry &c : PhoneCountry::search(query)) {
        // Passing the list as parent also appends the item and gives the list ownership, so
        // clear() deletes it on the next fill.
        auto *item = new QListWidgetItem(c.name, m_list);
        item->setData(Qt::UserRole, c.region);
        item->setData(dialCodeRole, c.dialCode());
        // The comparison is exact, so the current region has to be in upper case: "GB" selects its
        // row, "gb" does not.
        if (c.region == m_current)
            item->setSelected(true);
    }
    // The current country may be filtered out or not given at all, and first() must not be called
    // on an empty selection.
    if (!m_list->selectedItems().isEmpty())
        m_list->scrollToItem(m_list->selectedItems().first(), QAbstractItemView::PositionAtCenter);
}

QCoro::Task<QString> CountryPickerDialog::pick(QWidget *parent, QString currentRegion)
{
    // A QPointer, because the dialog can be destroyed with its parent during the wait; the answer
    // is then an empty string.
    QPointer<CountryPickerDialog> dialog = new CountryPickerDialog(parent, currentRegion);
    const int result = co_await dialog->openAndWait();
    QString region;
    if (dialog) {
        // Any result other than Accepted leaves the region empty.
        if (result == QDialog::Accepted)
            region = dialog->chosenRegion();
        dialog->deleteLater();
    }
    co_return region;
}
