#pragma once

#include <QLabel>

// The small upper-case caption above a form field ("FULL NAME", "PHONE NUMBER").
class FieldLabel : public QLabel
{
    Q_OBJECT
public:
    explicit FieldLabel(const QString &caption, QWidget *parent = nullptr);
};
