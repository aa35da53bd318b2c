#pragma once

#include "outside/bosimple/BusinessObject.h"

#include <QString>

#include <memory>

namespace outside::bosimple {

// A named question: its attributes are the parameters, its object collection carries objects sent along.
class Request : public Referable {
public:
    Request();

    const QString& Name() const { return name_; }
    void SetName(const QString& value) { name_ = value; }
    const AttributeCollectionPtr& Attributes() const { return attributes_; }
    std::shared_ptr<Attribute> AttributeByName(const QString& name) { return attributes_->AttributeByName(name); }
    const ObjectCollectionPtr& Objects() const { return objects_; }
    // Empties both collections; the name stays.
    void Clear();

private:
    QString name_;
    AttributeCollectionPtr attributes_;
    ObjectCollectionPtr objects_;
};

// An answer: objects and attributes. A new response is empty.
class Response : public Referable {
public:
    Response();

    // Empties the objects and the attributes.
    void Clear();
    const AttributeCollectionPtr& Attributes() const { return attributes_; }
    const ObjectCollectionPtr& Objects() const { return objects_; }
    int Count() const { return objects_->Count(); }
    // The object at a position from 0; an absent one raises Error.
    ObjectPtr Object(int index) const { return objects_->Item(index); }
    // Appends a new top-level object and returns it.
    ObjectPtr Add(const QString& classId, const QString& objectId, const QString& name) {
        return objects_->Add(classId, objectId, name);
    }
    // Records an error: afterwards the attributes hold "errorcode" (integer) and "errormessage" (text),
    // each once; a later call replaces both values (the last error set wins).
    void SetError(std::int32_t code, const QString& message);

    // The response as XML text (see ResponseXml.h for the shape).
    QString XmlText() const;

private:
    AttributeCollectionPtr attributes_;
    ObjectCollectionPtr objects_;
};

// A request and its response, handed to a provider as one query.
class Query : public Referable {
public:
    Query() : request_(std::make_shared<bosimple::Request>()), response_(std::make_shared<bosimple::Response>()) {}

    const std::shared_ptr<bosimple::Request>& Request() const { return request_; }
    const std::shared_ptr<bosimple::Response>& Response() const { return response_; }

private:
    std::shared_ptr<bosimple::Request> request_;
    std::shared_ptr<bosimple::Response> response_;
};

using RequestPtr = std::shared_ptr<Request>;
using ResponsePtr = std::shared_ptr<Response>;
using QueryPtr = std::shared_ptr<Query>;

// Class identifiers by which hosts and servers create these objects.
inline constexpr char kRequestClassId[] = "{3C1895A2-D432-5BD1-B95C-31B7EA5E26E2}";
inline constexpr char kResponseClassId[] = "{699E030F-DD35-5B7B-9653-82C16F705F75}";
inline constexpr char kResponseProgId[] = "BOSimple.BOResponse";
inline constexpr char kQueryClassId[] = "{B96A417B-4BD6-5D5A-9077-74283F1C551F}";
inline constexpr char kObjectClassId[] = "{C3F8C2BA-FE42-5744-A1FE-997989C020B5}";
// Interface identifiers of the provider, request and response.
inline constexpr char kProviderInterfaceId[] = "{81469964-3D64-5D29-8234-9614E0365D4C}";
inline constexpr char kRequestInterfaceId[] = "{24A13125-6DC3-5C55-94EA-22B47AE288E2}";
inline constexpr char kResponseInterfaceId[] = "{7B9783A1-F577-5F77-965E-153A2497BC29}";

// Creates an empty object of one of the class identifiers above (or the response's ProgID); null for any
// other identifier. A transport that creates objects by class identifier goes through here.
Reference CreateByClassId(const QString& classId);

}  // namespace outside::bosimple
