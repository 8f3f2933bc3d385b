#pragma once

#include <QCoroTask>
#include <QWidget>

class QAbstractButton;
class QFrame;
class FieldErrorRow;
class QLabel;
class QLineEdit;
class QToolButton;

// A phone number input with a country picker, preset to Pakistan. The national
// number is typed without the country code (hint "3XX XXXXXXX"; digits and
// blanks only). Every change reports the national number as typed
// (numberChanged) and the full number, "+" and the calling code followed by the
// national number's digits (fullNumberChanged, "+923001234567").
//
// The plain control does not validate: the caller passes an error text, which
// turns the outline red and the fill light red and is shown under the field
// after an error icon. The form variant (AppPhoneField::form) carries the label
// "Phone Number" and checks the number itself as the user types.
class AppPhoneField : public QWidget
{
    Q_OBJECT
public:
    explicit AppPhoneField(QWidget *parent = nullptr);
    ~AppPhoneField() override;
    // The sign-up form's variant: labelled, validated with the Pakistani number
    // rule as the user types, Return moves to the next field.
    static AppPhoneField *form(QWidget *parent = nullptr);

    bool isForm() const { return m_form; }

    QString regionCode() const { return m_region; }
    // Unknown codes are ignored.
    void setRegionCode(const QString &region);
    int callingCode() const { return m_callingCode; }

    QString nationalNumber() const;
    void setNationalNumber(const QString &number);
    QString fullNumber() const;

    // Shown under the field; empty clears it. The form variant sets its own.
    void setErrorText(const QString &error);
    QString errorText() const { return m_error; }
    // Form variant: runs the rule, shows its message, and answers whether the
    // number passed. Plain control: whether no error text is set.
    bool validate();

    // The Pakistani number rule, on a national number (a null or blank text
    // counts as missing): an error text, or empty when it holds exactly ten digits.
    static QString validatePk(const QString &nationalNumber);

    // Opens the country picker and takes the country chosen there.
    QCoro::Task<> chooseCountry();

    QLineEdit *numberEdit() const { return m_edit; }
    QAbstractButton *countryButton() const;

signals:
    void numberChanged(const QString &nationalNumber);
    void fullNumberChanged(const QString &fullNumber);
    void countryChanged(const QString &region);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString formError(const QString &national) const;
    void emitChanges();
    void restyle();

    bool m_form = false;
    bool m_touched = false;
    QString m_region;
    int m_callingCode = 0;
    QString m_error;
    QLabel *m_label;
    QFrame *m_box;
    QToolButton *m_country;
    QLineEdit *m_edit;
    FieldErrorRow *m_errorRow;
};
