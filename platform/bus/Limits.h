#pragma once
// What one call may bring to a service on D-Bus, the same for every kind of service (DBusService, ObjectService):
// at most kMaxCallText of text, refused whole with org.freedesktop.DBus.Error.LimitsExceeded before anything is
// done with it; and a connection that keeps reading however large a call is.
//
//   bus::KeepReading(connection);                                  // once, before the service answers
//   if (bus::CallText(message) > bus::kMaxCallText) { connection.send(bus::TooLarge(message)); return; }

#include <QDBusConnection>
#include <QDBusMessage>

namespace bus {

// The most text (characters of texts, bytes of byte arrays) one call may carry.
inline constexpr qsizetype kMaxCallText = qsizetype(16) << 20;
inline constexpr char kLimitsExceededError[] = "org.freedesktop.DBus.Error.LimitsExceeded";

// libdbus stops reading a connection while the messages read but not yet handled pass its limit (63 MiB by
// default) and reads again when they are freed. They are freed on the thread that answers calls, while Qt keeps
// the connection's socket notifier on its bus thread and refuses to switch it from another one: after one call
// that large the connection would never read again. The limit is raised far above the largest message libdbus
// takes (128 MiB), so that one call never reaches it.
void KeepReading(const QDBusConnection& connection);

// The characters of texts and the bytes of byte arrays that a call's arguments carry, at any depth.
qsizetype CallText(const QDBusMessage& message);

// The answer to a call over the limit.
QDBusMessage TooLarge(const QDBusMessage& call);

}  // namespace bus
