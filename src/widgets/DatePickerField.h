#pragma once

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;

// A date box: a calendar icon and the chosen date as "dd MMM yyyy". A click
// opens a calendar under it with the chosen date selected, limited to
// 1 January 2020 … 1 January 2100; picking a day replaces the date and closes
// it, a click elsewhere or Escape closes it and keeps the date.
class DatePickerField : public QWidget
{
    Q_OBJECT
public:
    static QDate firstDate() { return {2020, 1, 1}; }
    static QDate lastDate() { return {2100, 1, 1}; }

    explicit DatePickerField(QWidget *parent = nullptr);

    QDate date() const { return m_date; }
    void setDate(const QDate &date);
    QString displayText() const;

    void openPicker();
    bool isPickerOpen() const;
    // The calendar of the picker (created on first opening; null before).
    QCalendarWidget *calendar() const { return m_calendar; }

    QSize sizeHint() const override;

signals:
    void dateChanged(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_date;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
