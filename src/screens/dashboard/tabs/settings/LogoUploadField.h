#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QPushButton;
class Spinner;

// "CLUB IDENTITY LOGO": a 64 px thumbnail, a "Choose File" / "Change Image"
// button and a hint, or the picked file's name with a remove button. A picked
// file is checked at once (an image Qt can read, PNG, JPEG or WebP, at most
// 2 MB); one that fails is not kept and the reason shows under the picker.
class LogoUploadField : public QWidget
{
    Q_OBJECT
public:
    // Opens an image chooser; yields the chosen file's path or nothing. Throws
    // when the chooser cannot be opened.
    using Picker = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;

    explicit LogoUploadField(QWidget *parent = nullptr);

    std::optional<QString> pickedFile() const { return m_picked; }
    void clear();
    // Keeps `path` when it passes the checks; false (with the reason shown) otherwise.
    bool setPickedFile(const QString &path);
    QString errorText() const;
    bool isPicking() const { return m_picking; }

    QToolButton *thumbnail() const { return m_thumb; }
    QPushButton *chooseButton() const { return m_choose; }
    QToolButton *removeButton() const { return m_remove; }
    QLabel *hintLabel() const { return m_hint; }
    QLabel *fileNameLabel() const { return m_fileName; }

    QCoro::Task<> pickImage();

    // The platform's file chooser by default; tests give their own.
    static void setPickerForTesting(Picker picker);

private:
    void refresh();

    std::optional<QString> m_picked;
    bool m_picking = false;
    QToolButton *m_thumb;
    Spinner *m_spinner;
    QPushButton *m_choose;
    QLabel *m_hint;
    QWidget *m_pickedRow;
    QLabel *m_tick;
    QLabel *m_fileName;
    QToolButton *m_remove;
    QLabel *m_error;
};
