/*
 * Takes the details for a club account, checks them and ends with the notice from
 * unavailableText() in place of a request. The constructor creates the fields once and registers
 * them with keep(), and buildPage() arranges those same fields in one column or in a grid of two.
 * The button, or Return in the club address, starts signup(), which validates the whole form,
 * stays busy for a two-second pause and then shows the notice. textFields() is the list shared by
 * the steps that treat text fields alike; the phone control has another type and is handled beside
 * it.
 */
#include "screens/auth/SignupScreen.h"

#include "core/theme/AppTextStyles.h"
#include "core/validators/Validators.h"
#include "widgets/AppPhoneField.h"
#include "widgets/AppTextField.h"
#include "widgets/PasswordField.h"
#include "widgets/PrimaryButton.h"
#include "widgets/Toast.h"
#include "widgets/auth/AuthFooter.h"
#include "widgets/auth/AuthStyle.h"
#include "widgets/auth/BrandPanel.h"

#include <QApplication>
#include <QCoroTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Wraps an optional-returning check as a field validator; a check that finds nothing wrong yields
// an empty string.
AppTextField::Validator asField(std::optional<QString> (*check)(const QString &))
{
    return [check](const QString &text) { return check(text).value_or(QString()); };
}

// Creates a text field with its texts and object name set. The icon is optional: the two club
// fields pass std::nullopt.
AppTextField *textField(const QString &name, const QString &label, const QString &hint,
                        std::optional<AppIcons::Name> icon, QWidget *parent)
{
    auto *field = new AppTextField(parent);
    field->setObjectName(name);
    field->setLabel(label);
    field->setHint(hint);
    field->setPrefixIcon(icon);
    return field;
}

} // namespace

SignupScreen::SignupScreen(QWidget *parent)
    : ResponsiveScreen(parent)
    , m_username(
          textField(QStringLiteral("usernameField"), tr("Username"), tr("johndoe"), AppIcons::Name::Person, this))
    , m_phone(AppPhoneField::form(this))
    , m_email(textField(QStringLiteral("emailField"), tr("Email Address"), tr("owner@yourclub.com"),
                        AppIcons::Name::Mail, this))
    , m_password(new PasswordField(this))
    , m_confirm(new PasswordField(this))
    , m_clubName(textField(QStringLiteral("clubNameField"), tr("Snooker Club Name"), tr("Green Baize Snooker Club"),
                           std::nullopt, this))
    , m_clubAddress(textField(QStringLiteral("clubAddressField"), tr("Club Address"), tr("Street Address, City"),
                              std::nullopt, this))
    , m_button(new PrimaryButton(tr("CREATE MY ACCOUNT"), this))
{
    setObjectName(QStringLiteral("SignupScreen"));

    m_username->setValidator(asField(&Validators::required));
    m_email->setValidator(asField(&Validators::email));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setLabel(tr("Password"));
    m_password->setValidator(asField(&Validators::password));
    m_confirm->setObjectName(QStringLiteral("confirmPasswordField"));
    m_confirm->setLabel(tr("Confirm Password"));
    // Compared with whatever the password field holds when the check runs.
    m_confirm->setValidator([check = Validators::confirmPassword([this] { return m_password->text(); })](
                                const QString &text) { return check(text).value_or(QString()); });
    m_clubName->setValidator(asField(&Validators::required));
    m_clubAddress->setValidator(asField(&Validators::required));
    // This is the last field of the form, so Return ends the entry here and, through the submitted
    // signal below, starts signup().
    m_clubAddress->setInputAction(AppTextField::InputAction::Done);
    m_button->setObjectName(QStringLiteral("createAccountButton"));

    // The list holds text fields only, so the phone control and the button are kept separately.
    for (AppTextField *field : textFields())
        keep(field);
    keep(m_phone);
    keep(m_button);

    // phoneNumber() stays empty until the control first reports a number.
    connect(m_phone, &AppPhoneField::fullNumberChanged, this,
            [this](const QString &number) { m_phoneNumber = number; });
    connect(m_button, &QAbstractButton::clicked, this, [this] { signup(); });
    connect(m_clubAddress, &AppTextField::submitted, this, [this] { signup(); });

    // Needs all the fields to exist, and needs this class's buildPage() and pageBuilt(), which a
    // call from the base constructor would not reach.
    rebuildPage();
}

QString SignupScreen::unavailableText()
{
    return tr("Online sign-up is not available yet. Please contact support to open a club account.");
}

// Follows the screen order but leaves out the phone. The order is written out again in pageBuilt()
// and buildForm(), so a new field has to be added in all three places.
QList<AppTextField *> SignupScreen::textFields() const
{
    return {m_username, m_email, m_password, m_confirm, m_clubName, m_clubAddress};
}

QCoro::Task<> SignupScreen::signup()
{
    // Return in the club address calls signup() without going through the button, so the button's
    // busy state alone would not stop a second run.
    if (m_busy)
        co_return;
    // Every field shows its message at once, not only the first one.
    bool valid = m_phone->validate();
    // validate() stands to the left of &&, so it runs even when valid is already false. With the
    // operands swapped, a bad phone number would keep the text fields from being checked.
    for (AppTextField *field : textFields())
        valid = field->validate() && valid;
    if (!valid)
        co_return;
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();

    // Set before the first suspension, so a second press during the pause finds it and returns.
    m_busy = true;
    m_button->setBusy(true);
    const QPointer<SignupScreen> self(this);
    // The timer lives in the coroutine's frame, not in the screen, so it lasts through the pause
    // even if the screen is destroyed. It has to be started before the await, because awaiting an
    // inactive timer does not wait.
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(2000);
    co_await pause;
    // With the screen gone, its members and button must not be touched, so there is nothing left
    // to reset.
    if (!self)
        co_return;
    m_busy = false;
    m_button->setBusy(false);
    // Nothing was sent; the form keeps what was typed.
    Toast::show(this, unavailableText(), Toast::Kind::Info, 4000);
}

QWidget *SignupScreen::buildPage(bool desktop)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!desktop) {
        row->addWidget(AuthStyle::centeredScroll(buildForm(false, nullptr), 440, page));
        return page;
    }
    // The form gets the larger share here: of 1200 px, about 480 go to the brand and 720 to the
    // form.
    row->addWidget(buildBrand(page), 4);
    row->addWidget(AuthStyle::formPanel(buildForm(true, nullptr), 640, scheme().surface, page), 6);
    return page;
}

void SignupScreen::pageBuilt()
{
    const AppColorScheme c = scheme();
    // The caption is found by object name inside each field; a field without one is passed over.
    for (AppTextField *field : textFields())
        if (auto *label = field->findChild<QLabel *>(QStringLiteral("fieldLabel")))
            AppTextStyles::labelOf(c).applyTo(label);
    // Reading order, which Return ("next") follows from field to field.
    const QList<QWidget *> order{
        m_username->lineEdit(), m_phone->numberEdit(),  m_email->lineEdit(),       m_password->lineEdit(),
        m_confirm->lineEdit(),  m_clubName->lineEdit(), m_clubAddress->lineEdit(), m_button};
    // Links each widget to the one before it, so the eight entries need seven calls, the last from
    // the club address to the button.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

QWidget *SignupScreen::buildBrand(QWidget *parent)
{
    auto *brand = new BrandPanel(BrandPanel::Backdrop::Photo, parent);
    QVBoxLayout *b = brand->content();
    // Equal stretches above and below keep the block centred vertically.
    b->addStretch(1);
    b->addWidget(AuthStyle::emblem(84, brand), 0, Qt::AlignHCenter);
    b->addSpacing(26);
    b->addWidget(AuthStyle::label(QStringLiteral("TAVREL"), AppTextStyles::font(44, QFont::Bold, 8), Qt::white, brand,
                                  Qt::AlignCenter));
    b->addSpacing(12);
    b->addWidget(AuthStyle::label(tr("Start Your Digital Club Journey Today"), AppTextStyles::font(19, QFont::Medium),
                                  QColor(255, 255, 255, 230), brand, Qt::AlignCenter));
    b->addStretch(1);
    return brand;
}

QWidget *SignupScreen::buildForm(bool desktop, QWidget *parent)
{
    const AppColorScheme c = scheme();
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("signupForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(AuthStyle::logo(64, form), 0, Qt::AlignHCenter);
    col->addSpacing(18);
    col->addWidget(AuthStyle::label(tr("Join Tavrel"), AppTextStyles::font(28, QFont::Bold, -0.3), c.textPrimary, form,
                                    Qt::AlignCenter));
    col->addSpacing(6);
    col->addWidget(
        AuthStyle::label(desktop ? tr("Create your club account to get started") : tr("Create your club account"),
                         AppTextStyles::font(15), c.textSecondary, form, Qt::AlignCenter));
    col->addSpacing(28);

    if (desktop) {
        // In pairs; the e-mail address has a row of its own.
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(18);
        grid->setVerticalSpacing(18);
        // Top alignment keeps the two fields of a row level when their heights differ.
        grid->addWidget(m_username, 0, 0, Qt::AlignTop);
        grid->addWidget(m_phone, 0, 1, Qt::AlignTop);
        // Spans one row and both columns.
        grid->addWidget(m_email, 1, 0, 1, 2, Qt::AlignTop);
        grid->addWidget(m_password, 2, 0, Qt::AlignTop);
        grid->addWidget(m_confirm, 2, 1, Qt::AlignTop);
        grid->addWidget(m_clubName, 3, 0, Qt::AlignTop);
        grid->addWidget(m_clubAddress, 3, 1, Qt::AlignTop);
        // Equal stretches split what the gap leaves: in a form 640 px wide each column gets (640 -
        // 18) / 2 = 311 px.
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        col->addLayout(grid);
    } else {
        auto *fields = new QVBoxLayout;
        fields->setContentsMargins(0, 0, 0, 0);
        fields->setSpacing(18);
        // The same fields in reading order, with the phone second. The casts are needed because a
        // braced list must have a single element type.
        for (QWidget *field :
             {static_cast<QWidget *>(m_username), static_cast<QWidget *>(m_phone), static_cast<QWidget *>(m_email),
              static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_confirm), static_cast<QWidget *>(m_clubName),
              static_cast<QWidget *>(m_clubAddress)})
            fields->addWidget(field);
        col->addLayout(fields);
    }
    col->addSpacing(28);
    col->addWidget(m_button);
    col->addSpacing(28);
    // The footer belongs to this form and is made again with each page, unlike the fields and the
    // button.
    col->addWidget(new AuthFooter(c, form));
    return form;
}
