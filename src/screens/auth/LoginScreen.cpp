/*
 * Signs a user in and hands over to the dashboard. The constructor makes the banner, fields and
 * button once and passes them to keep(), while buildPage() makes the page around them for the
 * narrow or the wide layout and puts those same controls in it. The button, or Return in the
 * password field, starts login(), which checks both fields, awaits the provider, fetches the user
 * data and replaces the routes. Busy state and error text are not set by login(): they come from
 * the provider through its changed signal and refresh().
 */
#include "screens/auth/LoginScreen.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "widgets/Toast.h"
#include "core/theme/AppTextStyles.h"
#include "core/validators/Validators.h"
#include "providers/AuthProvider.h"
#include "providers/SettingsProvider.h"
#include "widgets/AppTextField.h"
#include "widgets/PasswordField.h"
#include "widgets/PrimaryButton.h"
#include "widgets/auth/AuthBanner.h"
#include "widgets/auth/AuthFooter.h"
#include "widgets/auth/AuthStyle.h"
#include "widgets/auth/BrandPanel.h"
#include "widgets/auth/FeaturePill.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/auth/RememberMeRow.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Adapts a check that returns an optional message to the field's validator type, turning "no
// message" into an empty string. The check is a plain function pointer, so the lambda's copy has
// no lifetime to watch.
AppTextField::Validator asField(std::optional<QString> (*check)(const QString &))
{
    return [check](const QString &text) { return check(text).value_or(QString()); };
}

} // namespace

LoginScreen::LoginScreen(AuthProvider *auth, SettingsProvider *settings, QWidget *parent)
    : ResponsiveScreen(parent)
    , m_auth(auth)
    , m_settings(settings)
    , m_banner(new AuthBanner(AuthBanner::Kind::Error, this))
    , m_email(new AppTextField(this))
    , m_password(new PasswordField(this))
    , m_button(new PrimaryButton(tr("CONTINUE TO DASHBOARD"), this))
{
    // Both are required here. Later code tests them again because they are held as QPointers,
    // which turn null if the object is destroyed before this screen.
    Q_ASSERT(auth && settings);
    setObjectName(QStringLiteral("LoginScreen"));

    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setLabel(tr("Email Address"));
    m_email->setHint(tr("owner@yourclub.com"));
    m_email->setPrefixIcon(AppIcons::Name::Mail);
    m_email->setValidator(asField(&Validators::email));
    m_email->setInputAction(AppTextField::InputAction::Next);
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);

    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setLabel(tr("Password"));
    m_password->setValidator(asField(&Validators::password));
    m_password->setInputAction(AppTextField::InputAction::Done);

    m_button->setObjectName(QStringLiteral("loginButton"));

    // These are members that buildForm() places in each page it makes, so they must outlast a
    // single page. The casts give the braced list one element type.
    for (QWidget *control : {static_cast<QWidget *>(m_banner), static_cast<QWidget *>(m_email),
                             static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_button)})
        keep(control);

    // login() returns a task that a slot has no use for. The lambda drops it and the coroutine
    // runs on by itself.
    connect(m_button, &QAbstractButton::clicked, this, [this] { login(); });
    connect(m_password, &AppTextField::submitted, this, [this] { login(); });
    connect(m_auth, &AuthProvider::changed, this, &LoginScreen::refresh);

    // Comes after the setup above because buildForm() and pageBuilt() use the controls. It is
    // called here and not left to the base constructor, where the overrides of this class are not
    // yet in effect.
    rebuildPage();
    // Shows the state the provider already has, without waiting for its next change.
    refresh();
}

void LoginScreen::refresh()
{
    if (!m_auth)
        return;
    m_button->setBusy(m_auth->isLoading());
    m_banner->setText(m_auth->errorMessage().value_or(QString()));
}

QCoro::Task<> LoginScreen::login()
{
    // The button ignores presses while busy; Return in the password field must too.
    if (!m_auth || m_auth->isLoading())
        co_return;
    // Both checks run before either result is tested, so two bad fields both get validated.
    // Joining the calls with && would skip the password when the address fails.
    const bool emailOk = m_email->validate();
    const bool passwordOk = m_password->validate();
    if (!emailOk || !passwordOk)
        co_return;
    // Focus is dropped only if it lies inside this screen; a widget elsewhere in the window keeps
    // it.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();

    // The screen can be destroyed while the coroutine is suspended. These copies live in the
    // coroutine's own frame, so they can still be read then, and self must be tested after each
    // co_await before a member is touched.
    const QPointer<LoginScreen> self(this);
    const QPointer<AuthProvider> auth = m_auth;
    const QPointer<SettingsProvider> settings = m_settings;
    try {
        const bool signedIn = co_await auth->login(m_email->text().trimmed(), m_password->text());
        if (!self || !signedIn)
            co_return;
        if (settings)
            co_await settings->fetchUserData();
        // Tested a second time, because fetching the user data suspends as well.
        if (!self)
            co_return;
        const std::optional<QString> notice = auth ? auth->takeSignInNotice() : std::nullopt;
        // The navigator is kept in a local and also carries the toast, since this screen is among
        // the routes being removed and could not hold the toast.
        if (Navigator *nav = Navigator::of(this)) {
            nav->pushNamedAndRemoveAll(AppRoutes::dashboard);
            if (notice)
                Toast::show(nav, *notice, Toast::Kind::Warning, 6000);
        }
    } catch (...) {
        // Nothing awaits this task, so a failure would vanish without a word.
        qWarning().noquote() << "[AUTH] Login screen: unexpected failure after sign-in";
    }
}

void LoginScreen::openForgotPassword()
{
    // Pushed on top and not in place of this screen, so the user comes back to the same form.
    if (Navigator *nav = Navigator::of(this))
        nav->pushNamed(AppRoutes::forgotPassword);
}

QWidget *LoginScreen::buildPage(bool desktop)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (!desktop) {
        row->addWidget(AuthStyle::centeredScroll(buildForm(false, nullptr), 400, page));
        return page;
    }
    // Stretch factors share the width 6 to 4: a page 1000 px wide gives about 600 to the brand and
    // 400 to the form.
    row->addWidget(buildBrand(page), 6);
    row->addWidget(AuthStyle::formPanel(buildForm(true, nullptr), 400, scheme().surface, page), 4);
    return page;
}

void LoginScreen::pageBuilt()
{
    const AppColorScheme c = scheme();
    for (AppTextField *field : {m_email, static_cast<AppTextField *>(m_password)})
        if (auto *label = field->findChild<QLabel *>(QStringLiteral("fieldLabel")))
            AppTextStyles::labelOf(c).applyTo(label);
    // In reading order, whatever order the page's pieces were made in; Return in
    // the e-mail field follows it too.
    QWidget::setTabOrder(m_email->lineEdit(), m_password->lineEdit());
    // Both pointers refer to parts of the current page, which are made anew with it, so the chain
    // has to be linked again for each page. Each call puts its second widget right after its
    // first: password, remember box, forgot link, button.
    if (m_remember && m_forgot) {
        QWidget::setTabOrder(m_password->lineEdit(), m_remember->box());
        QWidget::setTabOrder(m_remember->box(), m_forgot);
        QWidget::setTabOrder(m_forgot, m_button);
    }
}

QWidget *LoginScreen::buildBrand(QWidget *parent)
{
    auto *brand = new BrandPanel(BrandPanel::Backdrop::Photo, parent);
    QVBoxLayout *b = brand->content();
    // This stretch and the equal one at the end centre the content vertically.
    b->addStretch(1);
    b->addWidget(AuthStyle::emblem(84, brand), 0, Qt::AlignHCenter);
    b->addSpacing(26);
    b->addWidget(AuthStyle::label(QStringLiteral("TAVREL"), AppTextStyles::font(46, QFont::Bold, 8), Qt::white, brand,
                                  Qt::AlignCenter));
    b->addSpacing(10);
    b->addWidget(AuthStyle::label(tr("Management System for Modern Clubs"), AppTextStyles::font(18),
                                  QColor(255, 255, 255, 225), brand, Qt::AlignCenter));
    b->addSpacing(36);
    const QPair<AppIcons::Name, QString> pills[] = {
        {AppIcons::Name::Monitor, tr("Live Table Monitoring")},
        {AppIcons::Name::History, tr("Full Game History")},
        {AppIcons::Name::People, tr("Member & Khata Management")},
    };
    for (const auto &[icon, text] : pills) {
        b->addWidget(new FeaturePill(text, icon, FeaturePill::Tone::OnBrand, brand), 0, Qt::AlignHCenter);
        b->addSpacing(12);
    }
    b->addStretch(1);
    return brand;
}

QWidget *LoginScreen::buildForm(bool desktop, QWidget *parent)
{
    const AppColorScheme c = scheme();
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("loginForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    col->addWidget(AuthStyle::logo(desktop ? 72 : 80, form), 0, Qt::AlignHCenter);
    col->addSpacing(20);
    col->addWidget(AuthStyle::label(tr("Welcome back"), AppTextStyles::font(28, QFont::Bold, -0.3), c.textPrimary, form,
                                    Qt::AlignCenter));
    col->addSpacing(6);
    col->addWidget(AuthStyle::label(tr("Sign in to your club dashboard"), AppTextStyles::font(15), c.textSecondary,
                                    form, Qt::AlignCenter));
    col->addSpacing(desktop ? 28 : 22);

    if (!desktop) {
        auto *divider = new QHBoxLayout;
        divider->setSpacing(12);
        auto line = [&] {
            auto *l = new QFrame(form);
            l->setFixedHeight(1);
            l->setStyleSheet(QStringLiteral("background-color: %1; border: none;").arg(c.border.name()));
            return l;
        };
        divider->addWidget(line(), 1);
        auto *caption = AuthStyle::label(tr("SIGN IN"), AppTextStyles::font(12, QFont::DemiBold, 1.2), c.textSecondary,
                                         form, Qt::AlignCenter, false);
        caption->setObjectName(QStringLiteral("signInDivider"));
        divider->addWidget(caption);
        divider->addWidget(line(), 1);
        col->addLayout(divider);
        col->addSpacing(22);
    }

    // A hidden banner takes no room and no spacing in the column.
    auto *fields = new QVBoxLayout;
    fields->setSpacing(18);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->addWidget(m_banner);
    fields->addWidget(m_email);
    fields->addWidget(m_password);
    // Adding the layout to the form's column makes the form the parent of the kept controls, which
    // takes them out of their previous place.
    col->addLayout(fields);
    col->addSpacing(14);

    auto *options = new QHBoxLayout;
    auto *remember = new RememberMeRow(c, form);
    m_remember = remember;
    // The row is new for each page, so the tick is restored from m_keepLoggedIn. Doing it before
    // the connect below keeps the restore from calling the handler.
    remember->setChecked(m_keepLoggedIn);
    connect(remember, &RememberMeRow::toggled, this, [this](bool on) { m_keepLoggedIn = on; });
    options->addWidget(remember);
    options->addStretch(1);
    auto *forgot = AuthStyle::link(tr("Forgot Password?"), form);
    forgot->setObjectName(QStringLiteral("forgotPasswordLink"));
    m_forgot = forgot;
    connect(forgot, &QPushButton::clicked, this, &LoginScreen::openForgotPassword);
    options->addWidget(forgot);
    col->addLayout(options);
    col->addSpacing(24);
    col->addWidget(m_button);
    col->addSpacing(28);
    col->addWidget(new AuthFooter(c, form));
    return form;
}
