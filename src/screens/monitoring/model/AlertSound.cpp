/*
 * Picks the sound object a card gets and, for the real one, loads a separate sound module on the
 * first beep. The module is reached through one exported C function and Qt's by-name calls, so
 * nothing here links against its player class. Load and playback failures both end in fail(),
 * which records and logs them.
 */
#include "screens/monitoring/model/AlertSound.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMetaObject>
#include <QUrl>
#include <QtDebug>

namespace {
AlertSound::Factory &factory()
{
    static AlertSound::Factory f;
    return f;
}
using CreatePlayer = QObject *(*)(const QUrl *source, QObject *parent);

// The sound module's entry point: looked for where the installed program keeps it
// (beside the program's libraries), then where this build put it. Stays loaded.
CreatePlayer soundModule(QString *why)
{
    static CreatePlayer create = nullptr;
    // Only a success is cached: after a failed search the next beep tries every place again.
    if (create)
        return create;
    const QStringList places = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TAVREL_MODULES_FROM_BIN)),
        QStringLiteral(TAVREL_MODULES_BUILD_DIR),
    };
    QStringList errors;
    for (const QString &place : places) {
        // Destroying this local QLibrary does not unload the module, so the returned function
        // pointer stays valid.
        QLibrary library(QDir(place).filePath(QStringLiteral(TAVREL_SOUND_MODULE)));
        if (!library.load()) {
            errors << library.errorString();
            continue;
        }
        create = reinterpret_cast<CreatePlayer>(library.resolve("tavrel_create_alert_player"));
        if (create)
            return create;
        errors << library.errorString();
    }
    *why = QStringLiteral("the sound module cannot be loaded (") + errors.join(QStringLiteral("; ")) + QLatin1Char(')');
    return nullptr;
}

} // namespace

AlertSound *AlertSound::create(QObject *parent)
{
    // An empty factory means the media player; a replacement affects only sounds created after it
    // is set.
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
    if (!m_player) {
        QString why;
        const CreatePlayer create = soundModule(&why);
        if (!create) {
            fail(why);
            return;
        }
        m_player = create(&m_source, this);
        // The player is known only as a QObject, so signal and slot are matched by text at run
        // time; renaming either breaks the connection without a compile error.
        connect(m_player, SIGNAL(failed(QString)), this, SLOT(fail(QString)));
    }
    QMetaObject::invokeMethod(m_player, "play");
}
