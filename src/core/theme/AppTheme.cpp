/*
 * Turns one colour scheme into the palette and style sheet of the whole application, on top of a
 * Fusion-based style. A switch goes through apply(): it stores the scheme in the single instance,
 * installs style, font, palette and sheet, and then emits changed(), so listeners that read
 * colors() already get the new values. The sheet is a template whose % markers are replaced by
 * colours and by the paths of small glyph images, which are drawn when first needed.
 */
#include "core/theme/AppTheme.h"

#include "core/theme/AppTextStyles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QWidget>
#include <QStyleFactory>
#include <QTemporaryDir>

namespace {

QString rgba(const QColor &c, qreal alpha = 1.0)
{
    // The result's opacity is the colour's own times the factor, so an opaque border at factor 0.5
    // ends in 0.500.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF() * alpha, 'f', 3));
}

// Style sheets can only draw indicator glyphs from image files. They are drawn
// here once per run into a private temporary folder, at twice the size for
// sharp rendering on high-density screens.
QString glyphFolder()
{
    // Made on the first call and removed with its files when the program ends, so glyph paths in a
    // style sheet hold until then.
    static QTemporaryDir dir;
    return dir.path();
}

QString writeGlyph(const QString &name, const QColor &color, void (*draw)(QPainter &, const QColor &))
{
    // The colour is part of the file name, so a glyph in a new colour gets its own file and a
    // known one is reused: a white tick is tick-ffffff.png.
    const QString file = glyphFolder() + QLatin1Char('/') + name + QLatin1Char('-') + color.name(QColor::HexRgb).mid(1)
                         + QStringLiteral(".png");
    if (!QFile::exists(file)) {
        QPixmap pm(40, 40);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The draw functions work on a grid of 20 by 20 units; the scale maps it to the 40 by 40
        // pixels, so x = 15 lands on pixel 30.
        p.scale(2, 2);
        draw(p, color);
        // The painter has to release the pixmap before it is saved.
        p.end();
        pm.save(file);
    }
    return file;
}

void drawTick(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // y grows downwards: the stroke falls from the left to its low point at (8.5, 14), then rises
    // to the right.
    path.moveTo(5, 10.5);
    path.lineTo(8.5, 14);
    path.lineTo(15, 6.5);
    p.drawPath(path);
}

void drawChevronDown(QPainter &p, const QColor &c)
{
    p.setPen(QPen(c, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // The tip sits at x = 10, the middle of the 20-unit grid, with both arms 5 units wide and 5
    // high.
    path.moveTo(5, 8);
    path.lineTo(10, 13);
    path.lineTo(15, 8);
    p.drawPath(path);
}

// Fusion with the theme's icon sizes: 20 px for the icons inside inputs (the
// prefix icon, the password eye), 22 px in top bars.
class AppStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    // Qt may ask for a metric without a widget, hence the null test before inherits(), which also
    // accepts subclasses of QLineEdit. Small icons elsewhere keep the size of the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize && widget && widget->inherits("QLineEdit"))
            return 20;
        if (metric == PM_ToolBarIconSize)
            return 22;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

AppTheme &AppTheme::instance()
{
    // Created on first use and never deleted, so it still exists for code that runs while other
    // statics are destroyed at exit.
    static AppTheme *theme = new AppTheme;
    return *theme;
}

// The reference leads to the stored scheme itself, which apply() overwrites. A caller that needs
// the old colours after a switch, for example to blend from them with lerp, must copy them
// beforehand.
const AppColorScheme &AppTheme::colors()
{
    return instance().m_colors;
}

bool AppTheme::isDark()
{
    return instance().m_dark;
}

bool AppTheme::systemPrefersDark(const QPalette &platformPalette)
{
    // Blanks and letter case do not matter, so " Dark " counts as dark. An unset variable or
    // another word leaves the choice to the palette.
    const QByteArray forced = qgetenv("TAVREL_THEME").trimmed().toLower();
    if (forced == "dark")
        return true;
    if (forced == "light")
        return false;
    // Lightness runs from 0 to 255 and is split in the middle: a window colour of #202020 has 32
    // and counts as dark.
    return platformPalette.color(QPalette::Window).lightness() < 128;
}

// Belongs before the first apply(), which replaces the application palette. After that, the
// palette read here is the theme's own and no longer tells what the platform prefers.
void AppTheme::applyForSystem(QApplication &app)
{
    apply(app, systemPrefersDark(QGuiApplication::palette()));
}

void AppTheme::apply(QApplication &app, bool dark)
{
    AppTheme &self = instance();
    self.m_dark = dark;
    self.m_colors = dark ? AppColorScheme::dark() : AppColorScheme::light();

    // The proxy style owns the Fusion style given to it, and the application owns the proxy, so
    // neither is deleted here.
    if (!dynamic_cast<AppStyle *>(app.style()))
        app.setStyle(new AppStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    app.setFont(AppTextStyles::font(14));
    app.setPalette(paletteFor(self.m_colors));
    app.setStyleSheet(styleSheetFor(self.m_colors));
    // Sent on each call, even when the same scheme is applied again, so listeners must cope with a
    // change that alters nothing.
    emit self.changed();
}

QPalette AppTheme::paletteFor(const AppColorScheme &c)
{
    QPalette p;
    // All three groups start with the same colours, so a window that loses focus keeps its look.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c.background);
        p.setColor(group, QPalette::WindowText, c.textPrimary);
        p.setColor(group, QPalette::Base, c.inputFill);
        p.setColor(group, QPalette::AlternateBase, c.card);
        p.setColor(group, QPalette::Text, c.textPrimary);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, c.textPrimary);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::PlaceholderText, c.hint);
        // Tool tips are inverted, with the text colour as fill and the page background as text,
        // matching the QToolTip rule of the style sheet.
        p.setColor(group, QPalette::ToolTipBase, c.textPrimary);
        p.setColor(group, QPalette::ToolTipText, c.background);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::LinkVisited, c.primary);
        p.setColor(group, QPalette::BrightText, c.error);
        p.setColor(group, QPalette::Light, c.surface);
        p.setColor(group, QPalette::Midlight, c.border);
        p.setColor(group, QPalette::Mid, c.border);
        p.setColor(group, QPalette::Dark, c.textSecondary);
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 60));
    }
    // Disabled text is the normal text colour at 45 % opacity. This has to follow the loop, which
    // sets the same roles for the disabled group and would overwrite it.
    QColor disabledText = c.textPrimary;
    disabledText.setAlphaF(0.45f);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

// Style sheets take whole-pixel borders; where the look asks for 1.5 px the
// standard controls get 2 px (the shared controls paint 1.5 themselves).
QString AppTheme::styleSheetFor(const AppColorScheme &c)
{
    // The tick lies on the primary fill of a checked box and is white in either scheme, while the
    // chevron takes its colour from the scheme.
    const QString tick = writeGlyph(QStringLiteral("tick"), Qt::white, drawTick);
    const QString chevron = writeGlyph(QStringLiteral("chevron"), c.textSecondary, drawChevronDown);

    // On focus a single-line input's border grows from 1 to 2 px and its side padding shrinks from
    // 12 to 11 px. Both add up to 13, so the text does not shift. Selectors such as
    // [variant="text"] or [error="true"] test dynamic properties; a widget whose property changes
    // after it was styled has to be polished again before the other rule shows.
    QString css = QStringLiteral(R"(
QMainWindow { background-color: %background; }
QToolTip { background-color: %textPrimary; color: %background; border: none; padding: 4px 8px; border-radius: 6px; font-size: 12px; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QComboBox {
    background-color: %inputFill; color: %textPrimary; border: 1px solid %border; border-radius: 12px;
    padding: 0px 12px; min-height: 46px; font-size: 15px;
    selection-background-color: %primary; selection-color: white;
}
QPlainTextEdit, QTextEdit { padding: 8px 12px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QDateEdit:focus, QComboBox:focus {
    border: 2px solid %primary; padding: 0px 11px;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QSpinBox:disabled, QComboBox:disabled {
    border: 1px solid %borderHalf; color: %textSecondary;
}
QLineEdit[error="true"], QPlainTextEdit[error="true"] { border: 1px solid %error; }
QLineEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus { border: 2px solid %error; padding: 0px 11px; }
QComboBox::drop-down { border: none; width: 32px; }
QComboBox::down-arrow { image: url(%chevron); width: 20px; height: 20px; }
QComboBox QAbstractItemView { background-color: %surface; color: %textPrimary; border: 1px solid %border;
    selection-background-color: %primaryTint; selection-color: %primary; outline: none; }

QPushButton {
    background-color: %primary; color: white; border: none; border-radius: 12px;
    min-height: 50px; padding: 0px 20px; font-size: 15px; font-weight: 600;
}
QPushButton:hover { background-color: %primaryHover; }
QPushButton:disabled { background-color: %primaryDisabled; color: rgba(255, 255, 255, 0.6); }
QPushButton[variant="outlined"] { background-color: transparent; color: %primary; border: 2px solid %primary; }
QPushButton[variant="outlined"]:hover { background-color: %primaryTint; }
QPushButton[variant="text"] { background-color: transparent; color: %primary; border: none; min-height: 20px;
    padding: 4px 6px; font-size: 14px; font-weight: 600; }
QPushButton[variant="text"]:hover { text-decoration: underline; }

QCheckBox { color: %textPrimary; spacing: 8px; }
QCheckBox::indicator { width: 17px; height: 17px; border: 2px solid %border; border-radius: 4px; background: transparent; }
QCheckBox::indicator:checked { background-color: %primary; border-color: %primary; image: url(%tick); }
QRadioButton { color: %textPrimary; }

QFrame[card="true"] { background-color: %card; border: 1px solid %border; border-radius: 12px; }
QFrame[divider="true"] { background-color: %border; border: none; min-height: 1px; max-height: 1px; }
QFrame[vdivider="true"] { background-color: %border; border: none; min-width: 1px; max-width: 1px; }

QToolBar { background-color: %surface; border: none; spacing: 8px; }
QToolBar QLabel { font-size: 18px; font-weight: 600; color: %textPrimary; }
QToolBar QToolButton { qproperty-iconSize: 22px; }

QMenu { background-color: %surface; color: %textPrimary; border: 1px solid %border; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 8px 16px; border-radius: 8px; }
QMenu::item:selected { background-color: %primaryTint; color: %primary; }
QMenu::separator { height: 1px; background: %border; margin: 4px 8px; }

QLabel[chip="true"] { background-color: %card; border: 1px solid %border; border-radius: 8px; padding: 4px 10px;
    font-size: 13px; font-weight: 500; color: %textPrimary; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %border; border-radius: 3px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: %border; border-radius: 3px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QTabBar::tab { color: %textSecondary; padding: 8px 14px; border: none; }
QTabBar::tab:selected { color: %primary; border-bottom: 2px solid %primary; }
QProgressBar { background-color: %border; border: none; border-radius: 3px; max-height: 6px; }
QProgressBar::chunk { background-color: %primary; border-radius: 3px; }
)");

    // A faint wash of the accent for hovered and selected items. The opacity is stored in the
    // colour, so rgba() writes it with its default factor, as 0.080.
    QColor tint = c.primary;
    tint.setAlphaF(0.08f);
    // The glyph paths are given forward slashes because a backslash starts an escape in a style
    // sheet.
    const std::initializer_list<std::pair<const char *, QString>> roles = {
        // Longest names first so "%primaryHover" is not eaten by "%primary".
        {"%primaryDisabled", rgba(c.primary, 0.45)},
        {"%primaryHover", rgba(c.primaryHover)},
        {"%primaryTint", rgba(tint)},
        {"%primary", rgba(c.primary)},
        {"%background", rgba(c.background)},
        {"%surface", rgba(c.surface)},
        {"%card", rgba(c.card)},
        {"%textPrimary", rgba(c.textPrimary)},
        {"%textSecondary", rgba(c.textSecondary)},
        {"%borderHalf", rgba(c.border, 0.5)},
        {"%border", rgba(c.border)},
        {"%inputFill", rgba(c.inputFill)},
        {"%error", rgba(c.error)},
        {"%tick", QDir::fromNativeSeparators(tick)},
        {"%chevron", QDir::fromNativeSeparators(chevron)},
    };
    // Replacement is plain text search in list order. With %border handled before %borderHalf, the
    // latter would turn into a colour followed by "Half", and the rule would be invalid. A new
    // role whose name extends another must therefore stand above it.
    for (const auto &[key, value] : roles)
        css.replace(QLatin1String(key), value);
    return css;
}
