/*
 * Builds the head's widgets in the constructor and leaves their placement to arrange(), which
 * empties the grid and fills it again for the desktop or the mobile layout. Changing the mode, the
 * sync source or the extra widgets first stores the new state and then calls arrange(), so the
 * placement follows from the members alone. User input goes the other way: the field and the
 * buttons are wired to the header's signals, and whoever listens does the searching, adding or
 * refreshing.
 */
#include "widgets/records/RecordHeader.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/records/SyncButton.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Members are initialised in the order of their declaration, and m_options comes first. The texts
// below are therefore read from the stored options, not from the parameter, which has been moved
// from.
RecordHeader::RecordHeader(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_grid(new QGridLayout(this))
    , m_titleBlock(new QWidget(this))
    , m_title(new QLabel(m_options.title, m_titleBlock))
    , m_search(new QLineEdit(this))
    , m_refresh(new QToolButton(this))
    , m_sync(new SyncButton(this))
    , m_add(new DialogPrimaryButton(m_options.addText, this))
{
    setObjectName(QStringLiteral("recordHeader"));
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(14);

    m_title->setObjectName(QStringLiteral("recordTitle"));
    m_title->setFont(AppTextStyles::font(24, QFont::DemiBold, -0.3));
    m_title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppColors::darkSlate.name()));
    auto *crumbs = new QWidget(m_titleBlock);
    crumbs->setObjectName(QStringLiteral("breadcrumb"));
    auto *crumbLayout = new QHBoxLayout(crumbs);
    crumbLayout->setContentsMargins(0, 0, 0, 0);
    crumbLayout->setSpacing(4);
    auto crumb = [crumbs](const QString &text, bool current) {
        auto *label = new QLabel(text, crumbs);
        label->setFont(AppTextStyles::font(13, current ? QFont::Medium : QFont::Normal));
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(current ? QStringLiteral("#10B981") : AppColors::mutedSlate.name()));
        return label;
    };
    crumbLayout->addWidget(crumb(tr("Home"), false));
    auto *chevron = new QLabel(crumbs);
    chevron->setPixmap(AppIcons::pixmap(AppIcons::Name::ChevronRight, AppColors::mutedSlate, 14));
    crumbLayout->addWidget(chevron);
    auto *page = crumb(m_options.breadcrumb, true);
    page->setObjectName(QStringLiteral("breadcrumbPage"));
    crumbLayout->addWidget(page);
    crumbLayout->addStretch(1);
    auto *titleLayout = new QVBoxLayout(m_titleBlock);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(4);
    titleLayout->addWidget(m_title);
    titleLayout->addWidget(crumbs);
    // Without a page name the whole trail goes, "Home" and the chevron included.
    crumbs->setVisible(!m_options.breadcrumb.isEmpty());

    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(AppIcons::icon(AppIcons::Name::Search, AppColors::mutedSlate, 18), QLineEdit::LeadingPosition);
    // As tall as the drop-downs that share its row. The heights go in the style too:
    // the theme's taller text-field minimum would otherwise win over the fixed height
    // and overflow a phone's row.
    m_search->setFixedHeight(44);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; border: 1px solid %1; border-radius: 10px;"
                       " padding: 0 8px; font-size: 14px; color: %2; min-height: 42px; max-height: 42px; }"
                       "QLineEdit:focus { border: 2px solid #10B981; }")
            .arg(AppColors::lightDivider.name(), AppColors::darkSlate.name()));
    // textChanged also fires for changes made by code, so setSearchText() with a different text
    // emits searchChanged, though not searchSubmitted.
    connect(m_search, &QLineEdit::textChanged, this, &RecordHeader::searchChanged);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { emit searchSubmitted(m_search->text()); });

    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setIcon(AppIcons::icon(AppIcons::Name::Refresh, QColor(0x64748B), 18));
    m_refresh->setIconSize(QSize(18, 18));
    m_refresh->setFixedSize(42, 42);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setToolTip(tr("Refresh (F5)"));
    m_refresh->setStyleSheet(
        QStringLiteral("QToolButton { background: white; border: 1px solid %1; border-radius: 10px; }"
                       "QToolButton:hover { background: #F1F5F9; }")
            .arg(AppColors::lightDivider.name()));
    connect(m_refresh, &QToolButton::clicked, this, &RecordHeader::refreshRequested);

    if (!m_options.searchButtonText.isEmpty()) {
        m_searchButton = new DialogPrimaryButton(m_options.searchButtonText, this);
        m_searchButton->setObjectName(QStringLiteral("searchButton"));
        connect(m_searchButton, &QAbstractButton::clicked, this, [this] { emit searchSubmitted(m_search->text()); });
    }

    m_sync->hide();
    m_add->setObjectName(QStringLiteral("addButton"));
    if (!m_options.addIcon.isNull()) {
        m_add->setIcon(m_options.addIcon);
        m_add->setIconSize(QSize(18, 18));
    }
    m_add->setVisible(!m_options.addText.isEmpty());
    connect(m_add, &QAbstractButton::clicked, this, &RecordHeader::addClicked);
    arrange();
}

void RecordHeader::setMobile(bool mobile)
{
    if (mobile == m_mobile)
        return;
    m_mobile = mobile;
    arrange();
}

void RecordHeader::setSyncSource(SyncSource source)
{
    // Read before the move on the next line, which may leave the source empty.
    m_hasSync = source.isValid();
    m_sync->setSource(std::move(source));
    arrange();
}

QString RecordHeader::searchText() const
{
    return m_search->text();
}

void RecordHeader::setSearchText(const QString &text)
{
    m_search->setText(text);
}

void RecordHeader::addExtraWidget(QWidget *widget)
{
    // The header becomes the Qt parent and deletes the widget with itself. The list only keeps the
    // order of adding, which is the order from left to right.
    widget->setParent(this);
    m_extras.append(widget);
    arrange();
}

void RecordHeader::addSearchRowWidget(QWidget *widget)
{
    widget->setParent(this);
    m_searchRowExtras.append(widget);
    arrange();
}

void RecordHeader::arrange()
{
    // takeAt() gives up ownership of the layout item, so it is deleted here. Deleting an item or a
    // nested row layout leaves the widgets alive, and they are placed again below.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    // A column's stretch outlives the items in it. Without the reset, the stretch column of the
    // last pass would keep its share after an added extra has moved the spacer one column on.
    for (int c = 0; c < 12; ++c)
        m_grid->setColumnStretch(c, 0);

    const QString hint = m_mobile && !m_options.mobileSearchHint.isEmpty() ? m_options.mobileSearchHint
                                                                           : m_options.searchHint;
    m_search->setPlaceholderText(hint);
    m_add->setText(m_mobile && !m_options.mobileAddText.isEmpty() ? m_options.mobileAddText : m_options.addText);
    m_add->updateGeometry();

    int column = 0;
    m_grid->addWidget(m_titleBlock, 0, column++, Qt::AlignVCenter);
    for (QWidget *extra : std::as_const(m_extras))
        m_grid->addWidget(extra, 0, column++, Qt::AlignVCenter);
    // The one stretching column takes the spare width and pushes everything after it to the right
    // edge. With two extras it is column 3, behind the title in 0 and the extras in 1 and 2.
    m_grid->setColumnStretch(column, 1);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding), 0, column++);
    if (m_mobile) {
        // Not placed in the grid on mobile, so it has to be hidden, or it would stay where the
        // desktop layout last put it. The same goes for the search button below.
        m_sync->hide();
        m_grid->addWidget(m_refresh, 0, column++, Qt::AlignVCenter);
        m_grid->addWidget(m_add, 0, column++, Qt::AlignVCenter);
        if (m_searchButton)
            m_searchButton->hide();
        // Undoes the setFixedWidth() of the desktop branch, which set both limits to 280.
        m_search->setMinimumWidth(0);
        m_search->setMaximumWidth(QWIDGETSIZE_MAX);
        if (m_searchRowExtras.isEmpty()) {
            // By now `column` is the number of columns used in the first row, so the field spans
            // all of it. Without extras that is 4: title, spacer, refresh and add.
            m_grid->addWidget(m_search, 1, 0, 1, column);
        } else {
            // The search field and its companions share the second row.
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(m_search, 1);
            for (QWidget *extra : std::as_const(m_searchRowExtras))
                row->addWidget(extra, 1);
            // The grid takes ownership of the nested row, and the next arrange() deletes it with
            // the other items.
            m_grid->addLayout(row, 1, 0, 1, column);
        }
    } else {
        m_search->setFixedWidth(280);
        m_grid->addWidget(m_search, 0, column++, Qt::AlignVCenter);
        if (m_searchButton) {
            m_searchButton->show();
            m_grid->addWidget(m_searchButton, 0, column++, Qt::AlignVCenter);
        }
        for (QWidget *extra : std::as_const(m_searchRowExtras))
            m_grid->addWidget(extra, 0, column++, Qt::AlignVCenter);
        m_grid->addWidget(m_refresh, 0, column++, Qt::AlignVCenter);
        m_sync->setVisible(m_hasSync);
        if (m_hasSync)
            m_grid->addWidget(m_sync, 0, column++, Qt::AlignVCenter);
        m_grid->addWidget(m_add, 0, column++, Qt::AlignVCenter);
    }
    // Layouts give hidden widgets no room, so the cell handed to the button above closes up when
    // there is no add text.
    m_add->setVisible(!m_options.addText.isEmpty());
}
