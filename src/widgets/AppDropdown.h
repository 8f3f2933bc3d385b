#pragma once

#include "widgets/AppIcons.h"

#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QVariantAnimation;
class QVBoxLayout;

// A drop-down of values of any kind, shown by their text. Closed it is a 44 px
// field with an optional leading icon, the value's text (or the hint) cut with
// an ellipsis, and a down arrow. A click opens the list 4 px below it, exactly
// as wide and at most 260 high; a second click, or a click anywhere outside,
// closes it. Items in the disabled list stay visible, greyed, and do nothing.
//
// The control never changes its own value: choosing an item closes the list
// and emits changed(item); the caller decides and calls setValue(). A value
// that is not among the items is still shown, and no item is marked then.
class AppDropdown : public QWidget
{
    Q_OBJECT
public:
    using TextOf = std::function<QString(const QVariant &value)>;

    explicit AppDropdown(QWidget *parent = nullptr);
    ~AppDropdown() override;

    void setItems(const QVariantList &items);
    QVariantList items() const { return m_items; }
    // How a value is shown; QVariant::toString() by default.
    void setTextOf(TextOf textOf);
    // An invalid QVariant means "no value": the hint is shown.
    void setValue(const QVariant &value);
    QVariant value() const { return m_value; }
    void setHint(const QString &hint);
    void setLeadingIcon(std::optional<AppIcons::Name> icon);
    void setDisabledItems(const QVariantList &items);

    // What the closed field shows: the value's text, or the hint.
    QString displayText() const;
    bool isOpen() const { return m_open; }
    void showList();
    void hideList();
    // The floating list while open (object name "dropdownList"); its rows are
    // buttons named "dropdownItem", in item order.
    QWidget *listPopup() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(const QVariant &item);
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRows();
    void setOpenState(bool open);
    QString textOf(const QVariant &value) const;

    QVariantList m_items;
    QVariantList m_disabled;
    QVariant m_value;
    QString m_hint;
    std::optional<AppIcons::Name> m_icon;
    TextOf m_textOf;
    bool m_open = false;
    QWidget *m_popup = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QVariantAnimation *m_arrow; // 0 = down, 1 = turned up
    QVariantAnimation *m_fade;
};
