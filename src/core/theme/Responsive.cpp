/*
 * Measures the whole window around the widget, not the widget itself.
 */
#include "core/theme/Responsive.h"

#include <QWidget>

namespace Responsive {

bool isDesktop(const QWidget *widget)
{
    if (!widget)
        return false;
    return isDesktopWidth(widget->window()->width());
}

} // namespace Responsive
