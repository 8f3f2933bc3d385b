#pragma once

#include <QWidget>

class CheckboxCustom;
class QLabel;
struct AppColorScheme;

// "Keep me logged in": the check box and its label; a click on either flips it.
class RememberMeRow : public QWidget
{
    Q_OBJECT
public:
    RememberMeRow(const AppColorScheme &colors, QWidget *parent = nullptr);

    bool isChecked() const;
    void setChecked(bool checked);
    CheckboxCustom *box() const { return m_box; }
    QLabel *label() const { return m_label; }

signals:
    void toggled(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CheckboxCustom *m_box;
    QLabel *m_label;
};
