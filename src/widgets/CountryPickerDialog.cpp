#include "widgets/CountryPickerDialog.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "widgets/PhoneCountry.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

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
    m_search->setPlaceholderText(QStringLiteral("Search country"));
    m_search->addAction(AppIcons::icon(AppIcons::Name::Search, QColor(0x64748B)), QLineEdit::LeadingPosition);
    m_search->setClearButtonEnabled(true);
    // The picker stays white in both schemes, like every dialog frame.
    m_search->setStyleSheet(QStringLiteral(
        "QLineEdit { background-color: white; color: #1E293B; border: 1px solid #E2E8F0; border-radius: 12px;"
        " min-height: 44px; padding: 0px 10px; font-size: 14px; }"
        "QLineEdit:focus { border: 2px solid #10B981; padding: 0px 9px; }"));
    layout->addWidget(m_search);

    m_list->setObjectName(QStringLiteral("countryList"));
    m_list->setFont(AppTextStyles::font(14));
    m_list->setMinimumHeight(360);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget { background-color: white; color: #1E293B; border: none; outline: none; }"
        "QListWidget::item { padding: 10px 4px; border-bottom: 1px solid #E2E8F0; color: #1E293B; }"
        "QListWidget::item:selected { background-color: rgba(16, 185, 129, 0.08); color: #10B981; }"
        "QListWidget::item:hover { background-color: #F8FAFC; }"));
    layout->addWidget(m_list);
    setContent(body);

    connect(m_search, &QLineEdit::textChanged, this, &CountryPickerDialog::fill);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    fill(QString());
    m_search->setFocus();
}

void CountryPickerDialog::fill(const QString &query)
{
    m_list->clear();
    for (const PhoneCountry &c : PhoneCountry::search(query)) {
        auto *item = new QListWidgetItem(c.name + QStringLiteral("   ") + c.dialCode(), m_list);
        item->setData(Qt::UserRole, c.region);
        if (c.region == m_current)
            item->setSelected(true);
    }
    if (!m_list->selectedItems().isEmpty())
        m_list->scrollToItem(m_list->selectedItems().first(), QAbstractItemView::PositionAtCenter);
}

QCoro::Task<QString> CountryPickerDialog::pick(QWidget *parent, QString currentRegion)
{
    QPointer<CountryPickerDialog> dialog = new CountryPickerDialog(parent, currentRegion);
    const int result = co_await dialog->openAndWait();
    QString region;
    if (dialog) {
        if (result == QDialog::Accepted)
            region = dialog->chosenRegion();
        dialog->deleteLater();
    }
    co_return region;
}
