/*
 * Repaints the parts of an AppDialog in fixed dark colours that do not follow the light or dark
 * theme. The constructor does it once after the base class has built the frame, and the theme's
 * changed signal does it again. The parts are reached through accessors, object names and one size
 * test, so darken depends on how AppDialog names and sizes them.
 */
#include "widgets/DarkDialog.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTheme.h"
#include "widgets/AppIcons.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>

DarkDialog::DarkDialog(QWidget *parent)
    : AppDialog(parent)
{
    darken();
    // Connected after the frame's own restyling, so it runs after it on a theme change.
    connect(&AppTheme::instance(), &AppTheme::changed, this, &DarkDialog::darken);
}

void DarkDialog::darken()
{
    frame()->setStyleSheet(QStringLiteral("QFrame#dialogFrame { background-color: #131B2E; border-radius: 20px;"
                                          " border: 1px solid rgba(255,255,255,0.08); }"));
    // Title and subtitle are looked up by object name and skipped when absent.
    if (auto *title = findChild<QLabel *>(QStringLiteral("dialogTitle")))
        title->setStyleSheet(QStringLiteral("color: white;"));
    if (auto *subtitle = findChild<QLabel *>(QStringLiteral("dialogSubtitle")))
        subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::mutedSlate.name()));
    for (QFrame *line : frame()->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Separator lines are recognised by their maximum height of 1. QLabel derives from QFrame,
        // so labels directly in the frame also reach this loop and the test leaves them out.
        if (line->maximumHeight() == 1)
            line->setStyleSheet(QStringLiteral("background-color: rgba(255,255,255,0.08); border: none;"));
    }
    closeButton()->setIcon(AppIcons::icon(AppIcons::Name::Close, QColor(0xCB, 0xD5, 0xE1), 18));
    closeButton()->setStyleSheet(QStringLiteral("QToolButton { background-color: rgba(255,255,255,0.06); border: none;"
                                                " border-radius: 8px; }"
                                                "QToolButton:hover { background-color: rgba(255,255,255,0.14); }"));
}
