#include "screens/monitoring/model/AlertSound.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>
#include <QtDebug>

namespace {
AlertSound::Factory &factory()
{
    static AlertSound::Factory f;
    return f;
}
} // namespace

AlertSound *AlertSound::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new MediaAlertSound(parent);
}

void AlertSound::setFactoryForTesting(Factory f)
{
    factory() = std::move(f);
}

MediaAlertSound::MediaAlertSound(QObject *parent)
    : MediaAlertSound(QUrl(QStringLiteral("qrc:/assets/beep.mp3")), parent)
{}

MediaAlertSound::MediaAlertSound(const QUrl &source, QObject *parent)
    : AlertSound(parent)
    , m_source(source)
{}

void MediaAlertSound::fail(const QString &text)
{
    // A beep that cannot sound must not stop the card: the border still blinks.
    m_lastError = text.isEmpty() ? QStringLiteral("unknown") : text;
    qWarning().noquote() << QStringLiteral("Sound error: ") + m_lastError;
}

void MediaAlertSound::play()
{
    try {
        if (!m_player) {
            m_player = new QMediaPlayer(this);
            m_output = new QAudioOutput(this);
            m_player->setAudioOutput(m_output);
            connect(m_player, &QMediaPlayer::errorOccurred, this,
                    [this](QMediaPlayer::Error, const QString &text) { fail(text); });
            m_player->setSource(m_source);
        }
        m_player->setPosition(0);
        m_player->play();
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
}
