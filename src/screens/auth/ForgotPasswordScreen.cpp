/*
 * Asks for an email address and has AuthProvider send a password reset link to it. The email
 * field, the button and the two banners are created once, and buildPage() puts them into a desktop
 * page (form beside brand panel) or a mobile page (top bar above a form or a "sent" view).
 * submit() stores its outcome in m_sent, m_successText and m_errorText; refresh() copies these to
 * the banners, and the mobile page also reads the first two while it is being built. They must
 * therefore be set before a rebuild.
 */
#include "screens/auth/ForgotPasswordScreen.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/theme/AppTextStyles.h"
#include "core/validators/Validators.h"
#include "providers/AuthProvider.h"
#include "widgets/AppTextField.h"
#include "widgets/PrimaryButton.h"
#include "widgets/auth/AuthBanner.h"
#include "widgets/auth/AuthFooter.h"
#include "widgets/auth/AuthStyle.h"
#include "widgets/auth/BrandPanel.h"
#include "widgets/auth/FeaturePill.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Only marked for translation here; the forms translate it with tr(kIntro). The context given must
// stay equal to the class name, or tr() would not find the translation.
const char *const kIntro = QT_TRANSLATE_NOOP("ForgotPasswordScreen",
                                             "Enter your email and we'll send you a reset link.");
}

ForgotPasswordScreen::ForgotPasswordScreen(AuthProvider *auth, QWidget *parent)
    : ResponsiveScreen(parent)
    , m_auth(auth)
    , m_errorBanner(new AuthBanner(AuthBanner::Kind::Error, this))
    , m_successBanner(new AuthBanner(AuthBanner::Kind::Success, this))
    , m_email(new AppTextField(this))
    , m_button(new PrimaryButton(tr("SEND RESET LINK"), this))
{
    Q_ASSERT(auth);
    setObjectName(QStringLiteral("ForgotPasswordScreen"));

    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPrefixIcon(AppIcons::Name::Mail);
    // The validator's missing message, meaning a valid address, becomes an empty string.
    m_email->setValidator([](const QString &text) { return Validators::email(text).value_or(QString()); });
    m_email->setInputAction(AppTextField::InputAction::Done);
    // These hints only guide an on-screen keyboard; the validator above is what checks the text.
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_button->setObjectName(QStringLiteral("sendResetButton"));

    // The same four controls go into each page that needs them, so they are registered with keep()
    // before the first page is built. The casts give the list one element type, without which the
    // loop would not compile.
    for (QWidget *control : {static_cast<QWidget *>(m_errorBanner), static_cast<QWidget *>(m_successBanner),
                             static_cast<QWidget *>(m_email), static_cast<QWidget *>(m_button)})
        keep(control);

    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. The button and the field's own submit share this path and so the same guards.
    connect(m_button, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_email, &AppTextField::submitted, this, [this] { submit(); });
    connect(m_auth, &AuthProvider::changed, this, &ForgotPasswordScreen::refresh);

    // The page is built from here, not from the base constructor, because the controls it arranges
    // must exist first. refresh() then gives them their current state.
    rebuildPage();
    refresh();
}

// The wording leaves open whether the address belongs to an account.
QString ForgotPasswordScreen::sentText()
{
    return tr("If an account with that email exists, a password reset link has been sent.");
}

// Brings button and banners in line with the stored state. m_sent decides which banner gets its
// text and the other gets an empty one, so success and error are not shown together. It also runs
// on each change of AuthProvider, which is how the button turns busy during a request and back
// afterwards.
void ForgotPasswordScreen::refresh()
{
    m_button->setBusy(m_auth && m_auth->isLoading());
    m_successBanner->setText(m_sent ? m_successText : QString());
    m_errorBanner->setText(m_sent ? QString() : m_errorText);
}

QCoro::Task<> ForgotPasswordScreen::submit()
{
    // A second press or Enter while a request is running ends here, so it sends nothing.
    if (!m_auth || m_auth->isLoading())
        co_return;
    if (!m_email->validate())
        co_return;
    // Focus is taken away only from a widget inside this screen; one elsewhere in the program
    // keeps it.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();

    // The screen can be deleted while the request is awaited. This guard lives in the coroutine
    // and not in the screen, so it can still be asked afterwards.
    const QPointer<ForgotPasswordScreen> self(this);
    const QPointer<AuthProvider> auth = m_auth;
    // No value means the request succeeded; a value is the message to show.
    std::optional<QString> failure;
    try {
        failure = co_await auth->forgotPassword(m_email->text().trimmed());
    } catch (...) {
        qWarning().noquote() << "[AUTH] Password recovery screen: unexpected failure";
        // An exception becomes an ordinary failure with a general message. tr() is static, so this
        // line works even if the screen is already gone.
        failure = tr("Something went wrong. Please try again.");
    }
    // No member may be touched between the await and this check.
    if (!self)
        co_return;
    // The old value is kept to see whether the view has to change. A first success on mobile goes
    // from false to true and rebuilds the page; a repeated failure stays false and only updates
    // the banner. On desktop the form stays and the success banner reports the result.
    const bool wasSent = m_sent;
    m_sent = !failure;
    // Set before the rebuild that may follow, because buildMobileSent() copies this text into a
    // label.
    m_successText = failure ? QString() : sentText();
    m_errorText = failure.value_or(QString());
    // The mobile layout trades the form for the "sent" view.
    if (m_sent != wasSent && !isDesktopLayout())
        rebuildPage();
    refresh();
}

void ForgotPasswordScreen::backToLogin()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // Normally login lies beneath this screen and a pop uncovers it. With nothing beneath, login
    // takes this screen's place, so the user is not left without a way back.
    if (nav->canPop())
        nav->pop();
    else
        nav->pushReplacementNamed(AppRoutes::login);
}

// Made anew for each view, unlike the kept controls, and owned by the parent given.
QWidget *ForgotPasswordScreen::backLink(QWidget *parent)
{
    auto *link = AuthStyle::link(tr("Back to Login"), parent, AppIcons::Name::ArrowLeft);
    link->setObjectName(QStringLiteral("backToLoginLink"));
    connect(link, &QPushButton::clicked, this, &ForgotPasswordScreen::backToLogin);
    return link;
}

// Returns a page without a parent, for the caller to place. Both layouts share one email field, so
// each branch has to set the label and the hint; otherwise the texts of the other layout would
// remain after a switch.
QWidget *ForgotPasswordScreen::buildPage(bool desktop)
{
    auto *page = new QWidget;
    if (desktop) {
        // The desktop form draws its own caption above the field, so the field's label is emptied.
        m_email->setLabel(QString());
        m_email->setHint(tr("Enter your registered email"));
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The stretch factors 4 and 6 divide the width: of 1000 pixels the form gets about 400 and
        // the brand panel 600, as far as their size limits allow.
        row->addWidget(AuthStyle::formPanel(buildDesktopForm(nullptr), 380, scheme().surface, page), 4);
        row->addWidget(buildBrand(page), 6);
        return page;
    }

    m_email->setLabel(tr("Email Address"));
    m_email->setHint(tr("owner@yourclub.com"));
    const AppColorScheme c = scheme();
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QFrame(page);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(56);
    // The id selector keeps the rule to the bar; without a selector it would also reach the
    // widgets inside.
    bar->setStyleSheet(QStringLiteral("QFrame#topBar { background-color: %1; border: none;"
                                      " border-bottom: 1px solid %2; }")
                           .arg(c.surface.name(), c.border.name()));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 16, 0);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setToolTip(tr("Back"));
    back->setCursor(Qt::PointingHandCursor);
    back->setAutoRaise(true);
    // A radius of 20 is half the button's fixed 40 pixels, so the hover background is a full
    // circle.
    back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                                       "QToolButton:hover { background-color: %1; }")
                            .arg(c.background.name()));
    back->setIcon(QIcon(AppIcons::pixmap(AppIcons::Name::ArrowLeft, c.textPrimary, 22)));
    back->setIconSize(QSize(22, 22));
    back->setFixedSize(40, 40);
    connect(back, &QToolButton::clicked, this, &ForgotPasswordScreen::backToLogin);
    barRow->addWidget(back);
    barRow->addStretch(1);
    col->addWidget(bar);
    // The sent view is wider so that its message need not wrap.
    col->addWidget(m_sent ? AuthStyle::centeredScroll(buildMobileSent(nullptr), 600, page)
                          : AuthStyle::centeredScroll(buildMobileForm(nullptr), 400, page),
                   1);
    return page;
}

// Finishing work that needs the controls in their page. Moving widgets to a new parent changes the
// focus chain, and setTabOrder() needs both widgets in one window.
void ForgotPasswordScreen::pageBuilt()
{
    // The label belongs to the field and is found by object name; if there is none, the styling is
    // skipped.
    if (auto *label = m_email->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        AppTextStyles::labelOf(scheme()).applyTo(label);
    // The inner line edit is named because it is what takes the typing; Tab then leads straight to
    // the button.
    QWidget::setTabOrder(m_email->lineEdit(), m_button);
}

QWidget *ForgotPasswordScreen::buildDesktopForm(QWidget *parent)
{
    const AppColorScheme c = scheme();
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("recoveryForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(AuthStyle::logo(64, form), 0, Qt::AlignLeft);
    col->addSpacing(28);
    col->addWidget(
        AuthStyle::label(tr("Forgot Password?"), AppTextStyles::font(28, QFont::Bold, -0.3), c.textPrimary, form));
    col->addSpacing(8);
    col->addWidget(AuthStyle::label(tr(kIntro), AppTextStyles::font(15), c.textSecondary, form));
    col->addSpacing(28);

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(20);
    // Both banners have a place here because the desktop form stays visible after sending, and the
    // user can send again from it.
    fields->addWidget(m_successBanner);
    fields->addWidget(m_errorBanner);
    auto *emailBlock = new QVBoxLayout;
    emailBlock->setSpacing(8);
    auto *caption = AuthStyle::label(tr("EMAIL ADDRESS"), AppTextStyles::font(12, QFont::DemiBold, 1.0),
                                     c.textSecondary, form);
    caption->setObjectName(QStringLiteral("emailCaption"));
    emailBlock->addWidget(caption);
    emailBlock->addWidget(m_email);
    fields->addLayout(emailBlock);
    fields->addWidget(m_button);
    col->addLayout(fields);
    col->addSpacing(18);
    col->addWidget(backLink(form), 0, Qt::AlignHCenter);
    col->addSpacing(36);
    col->addWidget(new AuthFooter(c, form));
    return form;
}

QWidget *ForgotPasswordScreen::buildMobileForm(QWidget *parent)
{
    const AppColorScheme c = scheme();
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("recoveryForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(AuthStyle::logo(64, form), 0, Qt::AlignHCenter);
    col->addSpacing(24);
    auto *circle = new QFrame(form);
    circle->setObjectName(QStringLiteral("mailCircle"));
    circle->setFixedSize(72, 72);
    // The radius is half the side, which makes the square a circle. The margins leave 72 - 2 * 20
    // = 32 pixels, exactly the icon's size.
    circle->setStyleSheet(QStringLiteral("QFrame#mailCircle { background-color: #ECFDF5; border: none;"
                                         " border-radius: 36px; }"));
    auto *circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(20, 20, 20, 20);
    circleRow->addWidget(AuthStyle::icon(AppIcons::Name::Mail, c.primary, 32, circle));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addSpacing(20);
    col->addWidget(AuthStyle::label(tr("Reset Password"), AppTextStyles::font(26, QFont::Bold, -0.3), c.textPrimary,
                                    form, Qt::AlignCenter));
    col->addSpacing(8);
    col->addWidget(AuthStyle::label(tr(kIntro), AppTextStyles::font(15), c.textSecondary, form, Qt::AlignCenter));
    col->addSpacing(28);
    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(20);
    // Only the error banner is placed here: on mobile a success replaces this form with the sent
    // view.
    fields->addWidget(m_errorBanner);
    fields->addWidget(m_email);
    fields->addWidget(m_button);
    col->addLayout(fields);
    col->addSpacing(18);
    col->addWidget(backLink(form), 0, Qt::AlignHCenter);
    col->addSpacing(32);
    col->addWidget(new AuthFooter(c, form));
    return form;
}

// Shown instead of the mobile form once m_sent is true. It has neither field nor button, so the
// links back to login are the way on from here.
QWidget *ForgotPasswordScreen::buildMobileSent(QWidget *parent)
{
    const AppColorScheme c = scheme();
    auto *view = new QWidget(parent);
    view->setObjectName(QStringLiteral("sentView"));
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *circle = new QFrame(view);
    circle->setObjectName(QStringLiteral("sentCircle"));
    circle->setFixedSize(88, 88);
    // The same sizing as the mail circle: radius 44 for 88 pixels, and 88 - 2 * 22 = 44 for the
    // icon.
    circle->setStyleSheet(QStringLiteral("QFrame#sentCircle { background-color: #ECFDF5; border: none;"
                                         " border-radius: 44px; }"));
    auto *circleRow = new QHBoxLayout(circle);
    circleRow->setContentsMargins(22, 22, 22, 22);
    circleRow->addWidget(AuthStyle::icon(AppIcons::Name::CheckCircle, c.primary, 44, circle));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    col->addSpacing(24);
    col->addWidget(AuthStyle::label(tr("Email Sent!"), AppTextStyles::font(26, QFont::Bold, -0.3), c.textPrimary, view,
                                    Qt::AlignCenter));
    col->addSpacing(12);
    auto *text = AuthStyle::label(m_successText, AppTextStyles::font(15), c.textPrimary, view, Qt::AlignCenter);
    text->setObjectName(QStringLiteral("sentText"));
    col->addWidget(text);
    col->addSpacing(8);
    col->addWidget(AuthStyle::label(tr("Check your spam folder if you don't see it."), AppTextStyles::font(14),
                                    c.textSecondary, view, Qt::AlignCenter));
    col->addSpacing(28);
    col->addWidget(backLink(view), 0, Qt::AlignHCenter);
    return view;
}

QWidget *ForgotPasswordScreen::buildBrand(QWidget *parent)
{
    // The texts on this panel are white whatever the colour scheme, since they lie on a photo and
    // not on a scheme surface.
    auto *brand = new BrandPanel(BrandPanel::Backdrop::Photo, parent);
    QVBoxLayout *b = brand->content();
    // This stretch and the equal one at the end centre the content vertically.
    b->addStretch(1);
    b->addWidget(AuthStyle::label(QStringLiteral("TAVREL"), AppTextStyles::font(46, QFont::Bold, 8), Qt::white, brand,
                                  Qt::AlignCenter));
    b->addSpacing(12);
    b->addWidget(AuthStyle::label(tr("Recover Your Account Access"), AppTextStyles::font(20, QFont::Medium),
                                  QColor(255, 255, 255, 230), brand, Qt::AlignCenter));
    b->addSpacing(32);
    b->addWidget(new FeaturePill(tr("RECOVER YOUR CLUB ACCOUNT WITH EMAIL"), AppIcons::Name::Mail,
                                 FeaturePill::Tone::OnBrand, brand),
                 0, Qt::AlignHCenter);
    b->addStretch(1);
    return brand;
}
