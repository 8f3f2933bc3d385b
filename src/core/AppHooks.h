#pragma once

#include <functional>

// App-wide hooks set by the application root for code that has no screen at hand.
namespace AppHooks {

// Called by the service client when the service rejects the token we sent. Empty
// until the root is built; the root replaces the whole screen stack by "/login".
std::function<void()> &onSessionExpired();

} // namespace AppHooks
