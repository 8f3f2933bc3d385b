/*
 * Hands out the alert sound through a replaceable factory and plays a bundled beep. Errors in
 * playback are logged and go no further, so a missing sound does not stop the caller.
 */
#include "widgets/monitoring/AlertSound.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QtDebug>

namespace {
// A local static is built on first use, so it doesn't depend on the order in which globals are
// initialised.
AlertSound::Factory &factory()
{
    static AlertSound::Factory f;
    return f;
}
} // namespace

AlertSound *AlertSound::create(QObject *parent)
{
    // An empty factory means the real player.
    if (factory())
        return factory()(parent);
    return new MediaAlertSound(parent);
}

void AlertSound::setFactoryForTesting(Factory f)
{
    factory() = std::move(f);
}

MediaAlertSound::MediaAlertSound(QObject *parent)
    : AlertSound(parent)
{
}

void MediaAlertSound::play()
{
    try {
        // The player and its output are created on the first play() and reused afterwards.
        if (!m_player) {
            m_player = new QMediaPlayer(this);
            m_output = new QAudioOutput(this);
            m_player->setAudioOutput(m_output);
            connect(m_player, &QMediaPlayer::errorOccurred, this,
                    [](QMediaPlayer::Error, const QString &text) {
                        qWarning().noquote() << QStringLiteral("Sound error: ") + text;
                    });
            m_player->setSource(QUrl(QStringLiteral("qrc:/assets/beep.mp3")));
        }
        // Back to the start, so that an alert during a running beep is heard from its beginning.
        m_player->setPosition(0);
        m_player->play();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Sound error: ") + QString::fromUtf8(e.what());
    }
}
