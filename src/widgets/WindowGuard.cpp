/*
 * Finds the guard by casting the top-level window across to the interface; a null widget gives
 * nullptr.
 */
#include "widgets/WindowGuard.h"

#include <QWidget>

WindowGuard *WindowGuard::of(QWidget *widget)
{
    return widget ? dynamic_cast<WindowGuard *>(widget->window()) : nullptr;
}
