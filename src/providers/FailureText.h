#pragma once

#include <QString>

#include <exception>

// The text a state object keeps for a failure: the service client's message is
// written for the staff; anything else says what the store said.
QString failureText(const std::exception_ptr &failure);
