#pragma once

#include <QPixmap>
#include <QWidget>

class QVBoxLayout;

// The green half of the sign-in screens' desktop layouts. Either plain brand
// green with a faint dot pattern, or the table photograph under a translucent
// green layer. Content goes into content(), drawn in white over it.
class BrandPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Backdrop { Dots, Photo };

    explicit BrandPanel(Backdrop backdrop, QWidget *parent = nullptr);

    Backdrop backdrop() const { return m_backdrop; }
    QVBoxLayout *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Backdrop m_backdrop;
    QVBoxLayout *m_content;
    QPixmap m_photo;
};
