/*
 * Keeps one function-local static callback, empty at first, behind a shared reference.
 */
#include "core/AppHooks.h"

namespace AppHooks {

std::function<void()> &onSessionExpired()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace AppHooks
