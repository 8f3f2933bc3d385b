/*
 * Runs tables of inputs through the form validators and compares the message each one gives. A
 * validator returns an optional text, where no value means the input is accepted; shown turns that
 * into a marker string, so accepted and rejected rows fit in one expected column. Most tests come
 * as a pair, a _data slot that fills the table and a slot that checks one row at a time. The last
 * test stands alone and checks when the password confirmation reads the other field.
 */
#include "core/validators/Validators.h"

#include <QTest>

#include <optional>

namespace {

// Must differ from the validators' messages, or a rejected value could pass for an accepted one.
const QString kNone = QStringLiteral("<valid>");

// Comparing plain strings lets a failed row print the actual message beside the expected one.
QString shown(const std::optional<QString> &message)
{
    return message.value_or(kNone);
}

} // namespace

class TestValidators : public QObject
{
    Q_OBJECT

private slots:
    // A null string, an empty one and one made up of whitespace all count as missing, while blanks
    // around real text do no harm.
    void required_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QString() << "This field is required";
        QTest::newRow("empty") << ""
                               << "This field is required";
        QTest::newRow("blanks, tab and line break") << " \t\n "
                                                    << "This field is required";
        QTest::newRow("text") << "Cue Masters" << kNone;
        QTest::newRow("text with blanks around") << "  a  " << kNone;
    }
    void required()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(shown(Validators::required(value)), expected);
    }

    // Blank input is reported as missing rather than malformed, so that check has to come before
    // the format check. The rows fix the last label at two to four letters: "pk", "com" and "info"
    // pass, "p" and "games" do not.
    void email_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString invalid = QStringLiteral("Enter a valid email");
        const QString missing = QStringLiteral("Email is required");

        QTest::newRow("absent") << QString() << missing;
        QTest::newRow("blank") << "   " << missing;
        QTest::newRow("plain") << "owner@club.pk" << kNone;
        QTest::newRow("dotted local part, hyphenated domain, three-letter ending")
            << "ali.khan@snooker-hub.com" << kNone;
        QTest::newRow("hyphen and underscore in local part") << "front-desk_2@club.co.uk" << kNone;
        QTest::newRow("four-letter ending") << "a@b.info" << kNone;
        QTest::newRow("last label of one letter") << "owner@club.p" << invalid;
        QTest::newRow("last label of five letters") << "owner@club.games" << invalid;
        QTest::newRow("no at sign") << "owner.club.pk" << invalid;
        QTest::newRow("no dot in domain") << "owner@clubpk" << invalid;
        QTest::newRow("two at signs") << "a@b@club.pk" << invalid;
        QTest::newRow("plus in local part") << "owner+desk@club.pk" << invalid;
        QTest::newRow("blank inside") << "ow ner@club.pk" << invalid;
        // Checked as typed: the blanks make it invalid, the login trims them later.
        QTest::newRow("blanks around") << " owner@club.pk " << invalid;
        // In many regular expressions a closing $ also matches just before a final line break, so
        // this row guards against a pattern that is anchored that way.
        QTest::newRow("trailing line break") << "owner@club.pk\n" << invalid;
        QTest::newRow("letters outside ASCII") << QString::fromUtf8("müller@club.pk") << invalid;
    }
    void email()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(shown(Validators::email(value)), expected);
    }

    // Unlike required, blanks are not treated as missing here: five of them are too short and six
    // are accepted. Trimming the value first would break both rows.
    void password_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << QString() << "Password is required";
        QTest::newRow("empty") << ""
                               << "Password is required";
        QTest::newRow("five characters") << "abcde"
                                         << "Password must be at least 6 characters";
        // Blanks count as characters: the password is sent exactly as typed.
        QTest::newRow("five blanks") << "     "
                                     << "Password must be at least 6 characters";
        QTest::newRow("six characters") << "abcdef" << kNone;
        QTest::newRow("six blanks") << "      " << kNone;
    }
    void password()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(shown(Validators::password(value)), expected);
    }

    void confirmPassword_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << "secret1" << QString() << "Confirm your password";
        // The two values are equal here, yet the result is not valid: the check for an empty
        // confirmation must come before the comparison.
        QTest::newRow("empty, other empty too") << ""
                                                << ""
                                                << "Confirm your password";
        QTest::newRow("different") << "secret1"
                                   << "secret2"
                                   << "Passwords do not match";
        QTest::newRow("letter case differs") << "Secret1"
                                             << "secret1"
                                             << "Passwords do not match";
        // The comparison is exact, with no trimming and no case folding, so a single trailing
        // blank is a mismatch.
        QTest::newRow("trailing blank") << "secret1"
                                        << "secret1 "
                                        << "Passwords do not match";
        QTest::newRow("same") << "secret1"
                              << "secret1" << kNone;
    }
    void confirmPassword()
    {
        QFETCH(QString, other);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The other password comes first and the confirmation second. Swapping them would change
        // the result of the row with an absent confirmation.
        QCOMPARE(shown(Validators::confirmPassword(other, value)), expected);
        // The second form takes a function that supplies the other password and returns a check
        // for later use. Running it on the same rows keeps both forms in agreement.
        QCOMPARE(shown(Validators::confirmPassword([other] { return other; })(value)), expected);
    }

    void confirmPasswordReadsTheOtherFieldWhenChecking()
    {
        QString otherField = QStringLiteral("first try");
        // The lambda captures by reference, so it returns whatever otherField holds when it is
        // called. A check that stored the text on creation would still compare with "first try"
        // after the change below and reject the matching value.
        const Validators::Check check = Validators::confirmPassword([&otherField] { return otherField; });
        QCOMPARE(shown(check(QStringLiteral("second try"))), QStringLiteral("Passwords do not match"));
        otherField = QStringLiteral("second try");
        QCOMPARE(shown(check(QStringLiteral("second try"))), kNone);
    }
};

QTEST_GUILESS_MAIN(TestValidators)
#include "tst_validators.moc"
