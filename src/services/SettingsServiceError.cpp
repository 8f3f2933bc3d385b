/*
 * Stores the error text a second time as UTF-8, so the pointer from what() stays valid while the
 * exception lives.
 */
#include "services/SettingsServiceError.h"

// m_utf8 is made from m_text because the parameter has been moved from by then; this needs m_text
// to be declared before m_utf8.
SettingsServiceError::SettingsServiceError(QVariant body, QString text)
    : m_body(std::move(body))
    , m_text(std::move(text))
    , m_utf8(m_text.toUtf8())
{}
