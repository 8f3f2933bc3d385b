#pragma once

#include <QLabel>

// The product's word mark "Tavrel": its first half in the dark heading colour,
// the second in the accent green, bold.
class WordMark : public QLabel
{
    Q_OBJECT
public:
    explicit WordMark(int pixelSize, QWidget *parent = nullptr);
};
