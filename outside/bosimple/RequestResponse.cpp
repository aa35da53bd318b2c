/*
 * Builds requests and responses with their own empty collections, and creates business objects
 * from a class identifier. Clear empties those collections in place, so pointers to them handed
 * out earlier still show the current contents. An error is stored as two ordinary attributes, and
 * XmlText writes the text afresh on each call.
 */
#include "outside/bosimple/RequestResponse.h"

#include "outside/bosimple/ResponseXml.h"

namespace outside::bosimple {

Request::Request()
    : attributes_(std::make_shared<AttributeCollection>()), objects_(std::make_shared<ObjectCollection>()) {}

void Request::Clear() {
    attributes_->Clear();
    objects_->Clear();
}

Response::Response()
    : attributes_(std::make_shared<AttributeCollection>()), objects_(std::make_shared<ObjectCollection>()) {}

void Response::Clear() {
    attributes_->Clear();
    objects_->Clear();
}

// Writes through AttributeByName, not Add, so a second call overwrites the two values instead of
// adding another pair.
void Response::SetError(std::int32_t code, const QString& message) {
    attributes_->AttributeByName(QStringLiteral("errorcode"))->SetAsInteger(code);
    attributes_->AttributeByName(QStringLiteral("errormessage"))->SetAsString(message);
}

QString Response::XmlText() const {
    return WriteResponseXml(*this);
}

Reference CreateByClassId(const QString& classId) {
    // Letter case is ignored, so the hexadecimal digits may be in either case.
    const auto is = [&](const char* id) { return classId.compare(QLatin1String(id), Qt::CaseInsensitive) == 0; };
    if (is(kRequestClassId))
        return std::make_shared<Request>();
    if (is(kResponseClassId) || is(kResponseProgId))
        return std::make_shared<Response>();
    if (is(kQueryClassId))
        return std::make_shared<Query>();
    if (is(kObjectClassId))
        return std::make_shared<Object>(QString(), QString(), QString());
    return {};
}

}  // namespace outside::bosimple
