#pragma once

#include "widgets/AppTextField.h"

// AppTextField for secrets: a lock icon, the hint "••••••••", the text hidden at
// first, and an eye button at the end that shows or hides it. The button's tool
// tip says what pressing it will do.
class PasswordField : public AppTextField
{
    Q_OBJECT
public:
    explicit PasswordField(QWidget *parent = nullptr);

    bool isTextHidden() const { return m_hidden; }
    void setTextHidden(bool hidden);
    // The eye button (object name "passwordToggle").
    QAction *toggleAction() const { return m_toggle; }

signals:
    void textHiddenChanged(bool hidden);

protected:
    void restyle() override;
    void refreshIcons() override;

private:
    void refreshToggle();

    QAction *m_toggle;
    bool m_hidden = true;
};
