#include "platform/bus/Limits.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QStringList>

#include <dbus/dbus.h>

namespace bus {

namespace {

constexpr long kQueuedBytesBeforePause = 1L << 30;

qsizetype textOf(const QVariant& value);

// The text of the argument's elements from where it stands to its end (D-Bus nests at most 64 containers).
qsizetype textOfElements(const QDBusArgument& argument);

qsizetype textOfElement(const QDBusArgument& argument) {
    qsizetype text = 0;
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return textOf(argument.asVariant());
    case QDBusArgument::VariantType: {
        QDBusVariant inner;
        argument >> inner;
        return textOf(inner.variant());
    }
    case QDBusArgument::ArrayType:
        if (argument.currentSignature() == QLatin1String("ay")) {
            QByteArray bytes;
            argument >> bytes;
            return bytes.size();
        }
        argument.beginArray();
        text = textOfElements(argument);
        argument.endArray();
        return text;
    case QDBusArgument::StructureType:
        argument.beginStructure();
        text = textOfElements(argument);
        argument.endStructure();
        return text;
    case QDBusArgument::MapType:
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            text += textOfElements(argument);
            argument.endMapEntry();
        }
        argument.endMap();
        return text;
    default:
        return 0;
    }
}

qsizetype textOfElements(const QDBusArgument& argument) {
    qsizetype text = 0;
    while (!argument.atEnd() && argument.currentType() != QDBusArgument::UnknownType) text += textOfElement(argument);
    return text;
}

qsizetype textOf(const QVariant& value) {
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<QString>()) return value.toString().size();
    if (type == QMetaType::fromType<QByteArray>()) return value.toByteArray().size();
    if (type == QMetaType::fromType<QStringList>()) {
        qsizetype text = 0;
        for (const QString& item : value.toStringList()) text += item.size();
        return text;
    }
    if (type == QMetaType::fromType<QDBusVariant>()) return textOf(value.value<QDBusVariant>().variant());
    if (type == QMetaType::fromType<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path().size();
    if (type == QMetaType::fromType<QDBusSignature>()) return value.value<QDBusSignature>().signature().size();
    // Read from a copy: reading detaches it from the argument the handler reads later.
    if (type == QMetaType::fromType<QDBusArgument>()) return textOfElements(value.value<QDBusArgument>());
    return 0;
}

}  // namespace

void KeepReading(const QDBusConnection& connection) {
    if (auto* raw = static_cast<DBusConnection*>(connection.internalPointer()))
        dbus_connection_set_max_received_size(raw, kQueuedBytesBeforePause);
}

qsizetype CallText(const QDBusMessage& message) {
    qsizetype text = 0;
    for (const QVariant& argument : message.arguments()) text += textOf(argument);
    return text;
}

QDBusMessage TooLarge(const QDBusMessage& call) {
    return call.createErrorReply(QString::fromLatin1(kLimitsExceededError),
                                 QStringLiteral("The call carries more than %1 MiB of text").arg(kMaxCallText >> 20));
}

}  // namespace bus
