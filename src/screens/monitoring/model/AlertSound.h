#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

// The time-limit beep of a table card. The card only asks it to play; where the
// sound goes is this object's business, so tests can put a counter in its place
// and never need an audio device.
class AlertSound : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Plays the beep from its start; a failure is only logged ("Sound error: …").
    virtual void play() = 0;

    using Factory = std::function<AlertSound *(QObject *parent)>;
    // What cards get: the media player on the compiled-in "assets/beep.mp3",
    // unless a test has put another factory in place.
    static AlertSound *create(QObject *parent);
    static void setFactoryForTesting(Factory factory);
};

// Plays ":/assets/beep.mp3" through QtMultimedia, which lives in the sound module
// (a library of its own): it is opened, and the player made, on the first beep, so
// a run whose cards never pass their limit never loads the audio stack.
class MediaAlertSound : public AlertSound
{
    Q_OBJECT
public:
    explicit MediaAlertSound(QObject *parent = nullptr);
    // Another sound file (tests use one that cannot play).
    MediaAlertSound(const QUrl &source, QObject *parent);
    void play() override;
    // The text of the last failure, empty while none.
    QString lastError() const { return m_lastError; }

private slots:
    void fail(const QString &text);

private:
    QUrl m_source;
    QString m_lastError;
    QObject *m_player = nullptr; // the module's player: play(), failed(QString)
};
