#pragma once

#include "widgets/records/SyncSource.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// The sync button of a record tab's header, bound to a state object: grey with
// a turning arc and "SYNCING..." while it synchronises (presses do nothing);
// green "SYNCED" with a cloud and tick when nothing waits; amber "SYNC (n)"
// with the sync arrows when n records wait. A press starts the sync.
class SyncButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum class State { Syncing, Synced, Pending };

    struct Look
    {
        State state;
        QString caption;
        QColor color;
    };
    // The look for a state object's flags.
    static Look lookFor(bool syncing, int unsyncedCount);

    explicit SyncButton(QWidget *parent = nullptr);

    void setSource(SyncSource source);
    const Look &look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    SyncSource m_source;
    QMetaObject::Connection m_connection;
    Look m_look;
    bool m_hover = false;
    QVariantAnimation *m_spin;
};
