#pragma once

#include <QString>

#include <exception>

// The text a state object keeps for a failure: the service client's message is
// written for the staff; anything else says what the store said.
QString failureText(const std::exception_ptr &failure);

// The reason a change was not stored, for the dialog that asked for it: the
// service's message, or what this computer's database said, without the
// statement the log carries.
QString saveFailureText(const std::exception_ptr &failure);
