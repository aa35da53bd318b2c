#pragma once
// What one call may bring to a service on D-Bus, the same for every kind of service (DBusService, ObjectService):
// at most kMaxCallSize, every byte and every element it carries counted, refused whole with
// org.freedesktop.DBus.Error.LimitsExceeded before anything is done with it; and a connection that keeps reading
// however large a call is. What a service builds from a call grows with its elements as much as with its text (a
// few dozen bytes of numbers in a structure become a named attribute of hundreds): an element costs kElementCost
// besides its bytes.
//
//   bus::KeepReading(connection);                                  // once, before the service answers
//   if (bus::CallTooLarge(message)) { connection.send(bus::TooLarge(message)); return; }

#include <QDBusConnection>
#include <QDBusMessage>

namespace bus {

// The most one call may carry: the characters of its texts, the bytes of its byte arrays and numbers, and
// kElementCost for each value, container, structure and variant.
inline constexpr qsizetype kMaxCallSize = qsizetype(16) << 20;
inline constexpr qsizetype kElementCost = 32;
inline constexpr char kLimitsExceededError[] = "org.freedesktop.DBus.Error.LimitsExceeded";

// libdbus stops reading a connection while the messages read but not yet handled pass its limit (63 MiB by
// default) and reads again when they are freed. They are freed on the thread that answers calls, while Qt keeps
// the connection's socket notifier on its bus thread and refuses to switch it from another one: after one call
// that large the connection would never read again. The limit is raised far above the largest message libdbus
// takes (128 MiB), so that one call never reaches it.
void KeepReading(const QDBusConnection& connection);

// What a call's arguments carry at any depth, counted as kMaxCallSize counts; the count stops soon after it has
// passed `stopAt` (a call that is too large is not walked to its end).
qsizetype CallSize(const QDBusMessage& message, qsizetype stopAt = kMaxCallSize);
// Whether the call carries more than kMaxCallSize.
inline bool CallTooLarge(const QDBusMessage& message) { return CallSize(message) > kMaxCallSize; }

// The answer to a call over the limit.
QDBusMessage TooLarge(const QDBusMessage& call);

}  // namespace bus
