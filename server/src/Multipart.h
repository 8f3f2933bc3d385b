#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct FormPart
{
    QString name;
    QString fileName; // empty for plain fields
    bool isFile = false;
    QByteArray contentType;
    QByteArray data;
};

// Splits a multipart/form-data body. Answers nothing when the body or its boundary is malformed.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body);
