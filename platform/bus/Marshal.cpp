/*
 * Turns variants into wire values and back for the kinds that need no object handle, and carries
 * requests and responses across as XML text. PlainToWire and PlainFromWire mirror each other;
 * WriteByValue and ReadByValue are the second pair, joined by the kind stored beside the text. No
 * state is kept between calls, and a value that has no conversion here raises Error.
 */
#include "platform/bus/Marshal.h"

#include "platform/bus/Error.h"

#include "outside/bosimple/ResponseXml.h"

#include <memory>

namespace bus {

namespace bo = outside::bosimple;

WireValue PlainToWire(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Empty: return std::monostate{};
    case Variant::Type::Bool: return value.toBool();
    case Variant::Type::Int: return value.toInt();
    case Variant::Type::Double: return value.toDouble();
    case Variant::Type::String: return value.toString();
    case Variant::Type::Bytes: return value.toBytes();
    case Variant::Type::Object: break;
    }
    throw Error(QStringLiteral("An object cannot be sent as a plain value"));
}

Variant PlainFromWire(const WireValue& value) {
    switch (value.index()) {
    // The case numbers are positions in the WireValue variant: if its alternatives change order,
    // std::get throws std::bad_variant_access here.
    case 0: return {};
    case 1: return std::get<bool>(value);
    case 2: return std::get<std::int32_t>(value);
    case 3: return std::get<double>(value);
    case 4: return std::get<QString>(value);
    case 5: return std::get<QByteArray>(value);
    default: break;
    }
    throw Error(QStringLiteral("An object reference where a plain value was expected"));
}

ByValue WriteByValue(const Reference& object) {
    if (auto* response = dynamic_cast<bo::Response*>(object.get()))
        return ByValue{ByValue::Kind::Response, bo::WriteResponseXml(*response)};
    if (auto* request = dynamic_cast<bo::Request*>(object.get()))
        return ByValue{ByValue::Kind::Request, bo::WriteRequestXml(*request)};
    throw Error(QStringLiteral("Only requests and responses can be handed to another process"));
}

Reference ReadByValue(const ByValue& value) {
    if (value.kind == ByValue::Kind::Request) {
        auto request = std::make_shared<bo::Request>();
        bo::ReadRequestXml(value.xml, *request);
        return request;
    }
    // Whatever is not marked Request is read as a response, so a further kind needs its own branch
    // above.
    auto response = std::make_shared<bo::Response>();
    bo::ReadResponseXml(value.xml, *response);
    return response;
}

}  // namespace bus
