/*
 * Joins a country button and a digits input into one international number. A change of the input's
 * text runs emitChanges(), which in the form variant refreshes the error before it sends both
 * number signals; a picked country goes through setRegionCode() instead. Each new error text
 * passes through setErrorText() and ends in restyle(), which works out the colours from the error,
 * the focus and the theme. m_touched holds back the form's message until the user edits the number
 * or validate() runs.
 */
#include "widgets/AppPhoneField.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"
#include "widgets/FieldErrorRow.h"
#include "widgets/AppIcons.h"
#include "widgets/CountryPickerDialog.h"
#include "widgets/PhoneCountry.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Keeps the digits in order and drops the rest, so "300 1234567" gives "3001234567" and a blank
// text gives an empty one.
QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar ch : text) {
        if (ch.isDigit())
            digits.append(ch);
    }
    return digits;
}

} // namespace

AppPhoneField::AppPhoneField(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(tr("Phone Number"), this))
    , m_box(new QFrame(this))
    , m_country(new QToolButton(m_box))
    , m_edit(new QLineEdit(m_box))
    , m_errorRow(new FieldErrorRow(QStringLiteral("phoneError"), this))
{
    setObjectName(QStringLiteral("appPhoneField"));
    m_label->setObjectName(QStringLiteral("phoneLabel"));
    m_label->hide();
    m_box->setObjectName(QStringLiteral("phoneBox"));
    m_country->setObjectName(QStringLiteral("phoneCountry"));
    m_country->setCursor(Qt::PointingHandCursor);
    m_country->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_country->setLayoutDirection(Qt::RightToLeft); // the arrow after the code
    m_country->setIconSize(QSize(16, 16));
    m_edit->setObjectName(QStringLiteral("phoneNumber"));
    m_edit->setPlaceholderText(tr("3XX XXXXXXX"));
    m_edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The pattern must also match the empty text: QLineEdit holds back returnPressed while its
    // input is not acceptable, and Return could then not leave an empty field. The limit of 20
    // counts blanks too.
    m_edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]{0,20}")), m_edit));
    m_edit->setFrame(false);

    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(6, 0, 12, 0);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(m_country);
    auto *separator = new QFrame(m_box);
    separator->setObjectName(QStringLiteral("phoneSeparator"));
    separator->setFixedSize(1, 24);
    boxLayout->addWidget(separator);
    boxLayout->addWidget(m_edit, 1);
    m_box->setFixedHeight(48);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_label);
    layout->addWidget(m_box);
    layout->addWidget(m_errorRow);
    setFocusProxy(m_edit);

    m_edit->installEventFilter(this);
    // textEdited comes only from the user's edits, not from setText(), so a number filled in
    // through setNationalNumber() does not bring up an error by itself.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_touched = true; });
    connect(m_edit, &QLineEdit::textChanged, this, &AppPhoneField::emitChanges);
    // m_form is read when Return is pressed, because form() sets it only after this constructor
    // has finished.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (m_form)
            focusNextChild();
    });
    connect(m_country, &QToolButton::clicked, this, [this] { chooseCountry(); });
    connect(&AppTheme::instance(), &AppTheme::changed, this, &AppPhoneField::restyle);

    // m_region is still empty here, so this call passes the "same region" test and fills in the
    // code, button text and tooltip. It does not restyle, hence the separate call below.
    setRegionCode(QStringLiteral("PK"));
    restyle();
}

// See ~AppTextField: a focused input reports to its half-destroyed owner otherwise.
AppPhoneField::~AppPhoneField()
{
    m_edit->removeEventFilter(this);
    // The lambdas above were connected with this object as their context, so this one call drops
    // them as well.
    disconnect(m_edit, nullptr, this, nullptr);
}

AppPhoneField *AppPhoneField::form(QWidget *parent)
{
    auto *field = new AppPhoneField(parent);
    field->m_form = true;
    field->setObjectName(QStringLiteral("appPhoneFormField"));
    field->m_label->show();
    return field;
}

void AppPhoneField::setRegionCode(const QString &region)
{
    const std::optional<PhoneCountry> country = PhoneCountry::forRegion(region);
    if (!country || country->region == m_region)
        return;
    // Region and calling code are both stored before the first signal, so a slot that calls
    // fullNumber() gets the new prefix. With an empty input only countryChanged is sent.
    m_region = country->region;
    m_callingCode = country->callingCode;
    m_country->setText(m_region + QLatin1Char(' ') + country->dialCode());
    m_country->setToolTip(country->name);
    emit countryChanged(m_region);
    if (!m_edit->text().isEmpty())
        emit fullNumberChanged(fullNumber());
}

QString AppPhoneField::nationalNumber() const
{
    return m_edit->text();
}

void AppPhoneField::setNationalNumber(const QString &number)
{
    m_edit->setText(number);
}

QString AppPhoneField::fullNumber() const
{
    // An empty input still gives the prefix alone, "+92" for Pakistan, so a non-empty result does
    // not mean that a number was typed.
    return QStringLiteral("+%1%2").arg(m_callingCode).arg(digitsOf(m_edit->text()));
}

QAbstractButton *AppPhoneField::countryButton() const
{
    return m_country;
}

// Blanks do not count: "300 1234567" has ten digits and passes. A leading zero does count, so
// "0300 1234567" has eleven and is too long.
QString AppPhoneField::validatePk(const QString &nationalNumber)
{
    if (nationalNumber.trimmed().isEmpty())
        return tr("Phone number is required");
    const qsizetype digits = digitsOf(nationalNumber).size();
    if (digits < 10)
        return tr("Phone number is too short (10 digits required)");
    if (digits > 10)
        return tr("Phone number is too long (10 digits required)");
    return {};
}

// The form speaks of the length in one message of its own; only a missing
// number keeps the rule's own wording.
QString AppPhoneField::formError(const QString &national) const
{
    const QString error = validatePk(national);
    if (error.isEmpty() || national.trimmed().isEmpty())
        return error;
    return tr("Phone number must be exactly 10 digits");
}

bool AppPhoneField::validate()
{
    if (!m_form)
        return m_error.isEmpty();
    // From here on changes made by code are checked too, not just those of the user.
    m_touched = true;
    setErrorText(formError(m_edit->text()));
    return m_error.isEmpty();
}

QCoro::Task<> AppPhoneField::chooseCountry()
{
    // The field can be deleted while the picker is open. The pointer then turns null, and the
    // coroutine must end before it touches a member.
    QPointer<AppPhoneField> self(this);
    const QString region = co_await CountryPickerDialog::pick(this, m_region);
    if (!self || region.isEmpty())
        co_return;
    setRegionCode(region);
    m_edit->setFocus();
}

void AppPhoneField::emitChanges()
{
    // The error is settled before the signals go out, so a slot that reads errorText() sees the
    // verdict on the new text.
    if (m_form && m_touched)
        setErrorText(formError(m_edit->text()));
    emit numberChanged(m_edit->text());
    emit fullNumberChanged(fullNumber());
}

void AppPhoneField::setErrorText(const QString &error)
{
    m_error = error;
    m_errorRow->setError(error);
    restyle();
}

bool AppPhoneField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus has already moved when these events arrive, so hasFocus() in restyle() gives the new
    // state. The event is only observed and still reaches the input.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        restyle();
    return QWidget::eventFilter(watched, event);
}

void AppPhoneField::restyle()
{
    const AppColorScheme &c = AppTheme::colors();
    const bool error = !m_error.isEmpty();
    const bool focused = m_edit->hasFocus();
    const auto [outline, fill, ink] = FieldErrorRow::toneOf(c, error, focused);
    // A style sheet also reaches child widgets, so the rules name their targets by object name;
    // renaming phoneBox or phoneSeparator would lose the styling. The separator takes the
    // outline's colour.
    m_box->setStyleSheet(QStringLiteral("QFrame#phoneBox { background-color: %1; border: %2px solid %3;"
                                        " border-radius: 12px; }"
                                        "QFrame#phoneSeparator { background-color: %3; border: none; }")
                             .arg(fill.name(), focused ? QStringLiteral("2") : QStringLiteral("1"), outline.name()));
    m_edit->setStyleSheet(FieldErrorRow::inputStyle(ink));
    m_country->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 4px 6px;"
                                            " font-size: 15px; font-weight: 500; color: %1; }"
                                            "QToolButton:hover { background-color: %2; border-radius: 8px; }")
                                 .arg(ink.name(), (error ? QColor(0xFEE2E2) : c.background).name()));
    m_country->setIcon(AppIcons::icon(AppIcons::Name::ChevronDown, focused ? c.primary : c.textSecondary, 16));
    AppTextStyles::labelOf(c).applyTo(m_label);
    m_errorRow->restyle();
}
