/*
 * Turns a run's progress into updates for the desktop's launcher entry. show() and hide() pass on
 * only changes, judged by the last whole percent in m_percent, where a negative value means
 * hidden. Both go through send(), which emits updated() first, so its listeners are told even
 * without D-Bus support or a session bus.
 */
#include "window/task_bar_progress.h"

#include <algorithm>
#include <cmath>

#ifdef VOCARTA_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#endif

namespace vocarta::window {

TaskBarProgress::TaskBarProgress(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("TaskBarProgress"));
}

void TaskBarProgress::show(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int percent = static_cast<int>(std::floor(fraction * 100));
    // Fractions 0.421 and 0.429 both floor to 42, so the second sends nothing. After hide() the
    // same percent is sent again.
    if (percent == m_percent) return;
    m_percent = percent;
    send(fraction, true);
}

void TaskBarProgress::hide() {
    if (m_percent < 0) return;
    m_percent = -1;
    send(0, false);
}

void TaskBarProgress::send(double fraction, bool visible) {
    emit updated(fraction, visible);
#ifdef VOCARTA_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/"),
                                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                QStringLiteral("Update"));
    // The entry is the program's desktop file (data/desktop/vocarta.desktop).
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), fraction);
    properties.insert(QStringLiteral("progress-visible"), visible);
    m << QStringLiteral("application://vocarta.desktop") << properties;
    bus.send(m);
#endif
}

}  // namespace vocarta::window
