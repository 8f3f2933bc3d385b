/*
 * Stacks a heading and a wrapped grey subtitle on a pale background. The constructor does all the
 * work; a subclass gets the same vertical layout from contentLayout(), and what it appends lands
 * below the 24 px gap left under the subtitle.
 */
#include "widgets/PlaceholderScreen.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    // A child widget does not fill its own background unless this is on, so the Window colour set
    // next would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF5, 0xF7, 0xFA));
    setPalette(pal);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("screenTitle"));
    QFont hf = heading->font();
    hf.setPixelSize(34);
    hf.setWeight(QFont::Bold);
    heading->setFont(hf);
    heading->setAlignment(Qt::AlignCenter);

    auto *text = new QLabel(subtitle, this);
    text->setObjectName(QStringLiteral("screenSubtitle"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QPalette tp = text->palette();
    tp.setColor(QPalette::WindowText, QColor(0x5F, 0x6B, 0x7A));
    text->setPalette(tp);

    m_layout->addStretch(1);
    m_layout->addWidget(heading);
    m_layout->addSpacing(8);
    m_layout->addWidget(text);
    m_layout->addSpacing(24);
    m_layout->setAlignment(Qt::AlignHCenter);
}
