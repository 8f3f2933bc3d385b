// The sound module: QtMultimedia, and the audio stack it brings (the sound server's
// client, the codecs), behind one C function. The program opens this library on the
// first beep of a session, so that a start that never beeps never loads any of it.
// It links nothing of the program; the program speaks to the player through Qt's
// meta-object calls (play(), failed(QString)).

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QUrl>

#include <exception>

namespace {

class AlertPlayer : public QObject
{
    Q_OBJECT
public:
    AlertPlayer(const QUrl &source, QObject *parent)
        : QObject(parent)
        , m_source(source)
        , m_player(new QMediaPlayer(this))
        , m_output(new QAudioOutput(this))
    {
        m_player->setAudioOutput(m_output);
        connect(m_player, &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error, const QString &text) { emit failed(text); });
    }

    Q_INVOKABLE void play()
    {
        try {
            // Set here, not in the constructor: a source that cannot be read fails at
            // once, and the program listens to failed() only once it has the player.
            if (m_player->source() != m_source)
                m_player->setSource(m_source);
            m_player->setPosition(0);
            m_player->play();
        } catch (const std::exception &e) {
            emit failed(QString::fromUtf8(e.what()));
        }
    }

signals:
    void failed(const QString &text);

private:
    QUrl m_source;
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};

} // namespace

extern "C" Q_DECL_EXPORT QObject *tavrel_create_alert_player(const QUrl *source, QObject *parent)
{
    return new AlertPlayer(*source, parent);
}

#include "AlertPlayer.moc"
