/*
 * Keeps large D-Bus calls within bounds: it raises the connection's receive limit, measures what a
 * message carries, and builds the error reply for one that is too big. The measure walks the
 * arguments recursively and gives up once past the bound, so an oversized call costs little more
 * to measure than one at the limit.
 */
#include "platform/bus/Limits.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>

#include <dbus/dbus.h>

namespace bus {

namespace {

// 1 GiB (1,073,741,824 bytes). libdbus stops reading from the socket while the received messages
// not yet freed exceed this.
constexpr long kQueuedBytesBeforePause = 1L << 30;

// Counts what a call carries, stopping once it has passed its bound.
class SizeCount {
public:
    explicit SizeCount(qsizetype stopAt) : stopAt_(stopAt) {}
    qsizetype Total() const { return total_; }
    // A total equal to the bound still passes; only more than that counts as over.
    bool Over() const { return total_ > stopAt_; }

    // Adds a fixed cost for the value itself plus its payload, so that many tiny values weigh
    // something too. The list "ab", "c" adds three times kElementCost and 3. Strings count in
    // UTF-16 units, not in bytes on the wire.
    void Value(const QVariant& value) {
        total_ += kElementCost;
        const QMetaType type = value.metaType();
        if (type == QMetaType::fromType<QString>()) total_ += value.toString().size();
        else if (type == QMetaType::fromType<QByteArray>()) total_ += value.toByteArray().size();
        else if (type == QMetaType::fromType<QStringList>()) {
            for (const QString& item : value.toStringList()) {
                total_ += kElementCost + item.size();
                // Tested per item, so a huge list is not walked to its end once the answer is
                // known.
                if (Over()) return;
            }
        } else if (type == QMetaType::fromType<QDBusVariant>()) Value(value.value<QDBusVariant>().variant());
        else if (type == QMetaType::fromType<QDBusObjectPath>()) total_ += value.value<QDBusObjectPath>().path().size();
        else if (type == QMetaType::fromType<QDBusSignature>()) total_ += value.value<QDBusSignature>().signature().size();
        // Read from a copy: reading detaches it from the argument the handler reads later.
        else if (type == QMetaType::fromType<QDBusArgument>()) Elements(value.value<QDBusArgument>());
        else total_ += qsizetype(type.sizeOf());
    }

private:
    // The argument's elements from where it stands to its end (D-Bus nests at most 64 containers).
    void Elements(const QDBusArgument& argument) {
        while (!Over() && !argument.atEnd() && argument.currentType() != QDBusArgument::UnknownType) Element(argument);
    }

    // Reads the element at the argument's position and moves past it; the loop in Elements relies
    // on that advance to end.
    void Element(const QDBusArgument& argument) {
        switch (argument.currentType()) {
        case QDBusArgument::BasicType:
            Value(argument.asVariant());
            return;
        case QDBusArgument::VariantType: {
            QDBusVariant inner;
            argument >> inner;
            // Charged for the wrapper; Value then charges the content on its own account.
            total_ += kElementCost;
            Value(inner.variant());
            return;
        }
        case QDBusArgument::ArrayType:
            total_ += kElementCost;
            // Byte arrays are taken whole: five bytes add kElementCost and 5. Walked as an
            // ordinary array, each byte would be charged as an element.
            if (argument.currentSignature() == QLatin1String("ay")) {
                QByteArray bytes;
                argument >> bytes;
                total_ += bytes.size();
                return;
            }
            argument.beginArray();
            Elements(argument);
            argument.endArray();
            return;
        case QDBusArgument::StructureType:
            total_ += kElementCost;
            argument.beginStructure();
            Elements(argument);
            argument.endStructure();
            return;
        case QDBusArgument::MapType:
            total_ += kElementCost;
            argument.beginMap();
            while (!Over() && !argument.atEnd()) {
                argument.beginMapEntry();
                // Within an entry this reads the key and then the value, and stops at the entry's
                // end.
                Elements(argument);
                argument.endMapEntry();
            }
            argument.endMap();
            return;
        default:
            total_ += kElementCost;
            return;
        }
    }

    qsizetype stopAt_;
    qsizetype total_ = 0;
};

}  // namespace

void KeepReading(const QDBusConnection& connection) {
    // The internal pointer is null for a connection that was not established; there is nothing to
    // set then.
    if (auto* raw = static_cast<DBusConnection*>(connection.internalPointer()))
        dbus_connection_set_max_received_size(raw, kQueuedBytesBeforePause);
}

// Exact as long as the result is at most stopAt. A larger result says only that the bound was
// passed, since counting stopped there.
qsizetype CallSize(const QDBusMessage& message, qsizetype stopAt) {
    SizeCount count(stopAt);
    for (const QVariant& argument : message.arguments()) {
        count.Value(argument);
        if (count.Over()) break;
    }
    return count.Total();
}

QDBusMessage TooLarge(const QDBusMessage& call) {
    // The shift turns bytes into MiB: a limit of 16,777,216 would read as 16. The reply is only
    // built here; sending it is up to the caller.
    return call.createErrorReply(QString::fromLatin1(kLimitsExceededError),
                                 QStringLiteral("The call carries more than %1 MiB of data").arg(kMaxCallSize >> 20));
}

}  // namespace bus
