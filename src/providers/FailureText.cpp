/*
 * Turns a captured exception into text by rethrowing it and letting the order of the catch clauses
 * pick the wording. The pointer must hold an exception, since rethrowing a null one is undefined.
 */
#include "providers/FailureText.h"

#include "core/network/ApiException.h"
#include "database/db/DatabaseError.h"

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString saveFailureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DatabaseError &e) {
        if (!e.cause().trimmed().isEmpty())
            return QStringLiteral("this computer's database refused it (%1)").arg(e.cause().trimmed());
        QString text = QString::fromUtf8(e.what());
        // The prefix is five characters long, counting its trailing space.
        if (text.startsWith(QLatin1String("[DB] ")))
            text.remove(0, 5);
        return text;
    } catch (...) {
        return failureText(failure);
    }
}
