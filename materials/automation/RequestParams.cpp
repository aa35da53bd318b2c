/*
 * Reads and checks the declared attributes of a request and turns failures into its error code.
 * ValidateAll runs the parameters in declaration order; each takes its value from the evaluator's
 * current request and converts it, and class and object parameters then look it up in the open
 * space. Errors go through AddError to the evaluator's Fail, where a later one replaces an earlier
 * one, so the order of checks decides which code remains. CatalogFailureAnswer translates database
 * failures, such as the one object validation throws, for the code that catches them.
 */
#include "materials/automation/RequestParams.h"

#include "materials/automation/RequestEvaluator.h"
#include "materials/model/ModelHelpers.h"
#include "materials/foundation/Exception.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "outside/bosimple/Error.h"

namespace materials {

namespace bo = outside::bosimple;

namespace {

bo::Variant defaultOf(TBOParamType type) {
    switch (type) {
    case ptInteger: return bo::Variant(std::int32_t(0));
    case ptFloat: return bo::Variant(0.0);
    case ptBoolean: return bo::Variant(false);
    default: return bo::Variant(QString());
    }
}

// The value read in the parameter's type; a failed conversion raises.
bo::Variant typed(const bo::Variant& value, TBOParamType type) {
    switch (type) {
    case ptInteger: return bo::Variant(value.toInt());
    case ptFloat: return bo::Variant(value.toDouble());
    case ptBoolean: return bo::Variant(value.toBool());
    default: return bo::Variant(value.toString());
    }
}

// A value as text for comparisons and messages; the empty text when it has none.
QString textOf(const bo::Variant& value) {
    try {
        return value.toString();
    } catch (const bo::Error&) {
        return QString();
    }
}

}  // namespace

TBOParam::TBOParam(TBOParams* owner, const QString& name, quint8 flags, TBOParamType type)
    : Name(name), Type(type), Flags(flags), Default(defaultOf(type)), Owner(owner) {}

void TBOParam::SetRequired(bool value) { Flags = value ? (Flags | kParamRequired) : (Flags & ~kParamRequired); }

// A valid parameter is not read again, while a failed one is tried anew on the next call. Checks
// run from presence to conversion to allowed values to blank text, each only while Valid still
// holds.
bool TBOParam::Validate() {
    if (!Valid) {
        Valid = true;
        const bo::RequestPtr& request = Owner->Evaluator()->GetRequest();
        if (!Owner->HasAttribute(Name)) {
            if (Required()) {
                Owner->AddError(3, QStringLiteral("%1. Отсутствует атрибут \"%2\"").arg(Owner->RequestName(), Name));
                Valid = false;
            } else {
                // The caller sees the defaults used in the request it gets back.
                request->Attributes()->Add(Name, typed(Default, Type));
            }
        }
        bool readFailed = false;
        if (Valid) {
            try {
                // A default added above is read back here too, so it passes the same conversion
                // and checks as a value the client sent.
                Value = typed(request->AttributeByName(Name)->Value(), Type);
            } catch (const bo::Error&) {
                Owner->AddError(333, QStringLiteral("Недопустимый тип!"));
                Valid = false;
                readFailed = true;
            }
        }
        // Remembers that a value was read. Code 4 below is then reported just for a value that
        // failed a check, and does not replace code 3 or 333.
        bool checked = Valid;
        if (Valid && !AllowedValues.empty()) {
            const QString text = textOf(Value);
            // Compared as text without regard to case: "GET" matches the allowed "get".
            Valid = std::any_of(AllowedValues.begin(), AllowedValues.end(), [&](const bo::Variant& allowed) {
                return textOf(allowed).compare(text, Qt::CaseInsensitive) == 0;
            });
        }
        if (Valid && Type == ptText && Required() && !(Flags & kParamBlankAllowed))
            Valid = !textOf(Value).trimmed().isEmpty();
        if (checked && !Valid && !readFailed)
            Owner->AddError(4, QStringLiteral("%1. \"%2\" - недопустимое значение атрибута \"%3\"")
                                   .arg(Owner->RequestName(), textOf(Value), Name));
    }
    Validated = true;
    return Valid;
}

TBOParamClass::TBOParamClass(TBOParams* owner, const QString& name) : TBOParam(owner, name, kParamRequired, ptText) {}

// Null is skipped, so passing no class leaves the list empty, and an empty list accepts any class.
void TBOParamClass::AddAllowedClass(const om::ClassInfo* cls) {
    if (cls && std::find(AllowedClasses.begin(), AllowedClasses.end(), cls) == AllowedClasses.end())
        AllowedClasses.push_back(cls);
}

// The base call reads the value, but its verdict is dropped: the class lookup decides. A missing
// required attribute first records code 3, then finds no class for the empty name, and 109
// replaces it. An optional parameter passes even with FoundClass null.
bool TBOParamClass::Validate() {
    TBOParam::Validate();
    Valid = false;
    const QString name = textOf(Value);
    om::System* system = Owner->System();
    FoundClass = system && !name.isEmpty() ? system->typeSystem().classInfo(name) : nullptr;
    if (FoundClass) {
        Valid = true;
        if (Required() && !AllowedClasses.empty()) {
            Valid = std::any_of(AllowedClasses.begin(), AllowedClasses.end(),
                                [&](const om::ClassInfo* allowed) { return FoundClass->isA(allowed); });
            if (!Valid) Owner->AddError(109, QStringLiteral("\"%1\" недопустимое имя класса.").arg(name));
        }
    } else if (Required()) {
        Owner->AddError(109, QStringLiteral("Класс \"%1\" не существует.").arg(name));
    } else {
        Valid = true;
    }
    return Valid;
}

TBOParamObject::TBOParamObject(TBOParams* owner, const QString& name) : TBOParam(owner, name, kParamRequired, ptText) {}

// Takes the class name from ClassParam or FixedClass and looks the key up in that class. Whether
// an object was found replaces the base verdict, so a missing required key ends with code 2 in
// place of 3. An optional parameter passes with FoundObject null, which callers of ObjectOf must
// expect.
bool TBOParamObject::Validate() {
    TBOParam::Validate();
    QString className;
    if (ClassParam) {
        // Tests Validated, not Valid, so a class parameter already judged is not judged again, and
        // one declared later in the list still gets resolved first.
        if (!ClassParam->Validated) ClassParam->Validate();
        className = textOf(ClassParam->Value);
    } else if (FixedClass) {
        className = ModelClassName(FixedClass);
    }
    FoundObject = nullptr;
    const QString key = textOf(Value);
    om::System* system = Owner->System();
    if (system && !className.isEmpty() && !key.isEmpty()) {
        // A class name that names no class finds nothing. A catalog that cannot be read finds nothing either, and
        // that is no answer that the object does not exist: the failure goes on to the request.
        const TDatabaseErrorWatch database;
        if (system->typeSystem().classInfo(className)) FoundObject = FindObjectByKey(*system, className, key);
        if (!FoundObject) {
            if (const QString failure = database.Raised(); !failure.isEmpty()) throw EDatabaseError(failure);
        }
    }
    Valid = !Required() || FoundObject;
    if (!Valid)
        Owner->AddError(2, QStringLiteral("Объект класса \"%1\" с идентификатором \"%2\" не существует").arg(className, key));
    Validated = true;
    return Valid;
}

TBOParams::TBOParams(TObjectSpace* space, TComRequestEvaluator* evaluator) : space_(space), evaluator_(evaluator) {}

TBOParams::~TBOParams() = default;

// Destroys the parameters, so pointers returned by the Add methods are valid only up to here;
// adding more parameters does not move them.
void TBOParams::Clear() { items_.clear(); }

TBOParam* TBOParams::AddParam(const QString& name, quint8 flags, TBOParamType type) {
    items_.push_back(std::make_unique<TBOParam>(this, name, flags, type));
    return items_.back().get();
}

TBOParamClass* TBOParams::AddClassParam(const om::ClassInfo* allowedClass, const QString& name) {
    auto param = std::make_unique<TBOParamClass>(this, name);
    param->AddAllowedClass(allowedClass);
    items_.push_back(std::move(param));
    return static_cast<TBOParamClass*>(items_.back().get());
}

TBOParamObject* TBOParams::AddObjectParam(TBOParamClass* classParam, const QString& name) {
    auto param = std::make_unique<TBOParamObject>(this, name);
    param->SetClassParam(classParam);
    TBOParamObject* added = param.get();
    items_.push_back(std::move(param));
    return added;
}

TBOParamObject* TBOParams::AddObjectParamOfClass(const om::ClassInfo* cls, const QString& name) {
    TBOParamObject* param = AddObjectParam(nullptr, name);
    param->SetFixedClass(cls);
    return param;
}

// An index out of range, or one of a parameter that is not a class parameter, leaves the object
// without a class; a required object then fails with code 2.
TBOParamObject* TBOParams::AddObjectParamByIndex(int index, const QString& name) {
    return AddObjectParam(dynamic_cast<TBOParamClass*>(ItemAt(index)), name);
}

TBOParam* TBOParams::AddClientParam() { return AddParam(QStringLiteral("Client"), kParamRequired, ptInteger); }

// Stops at the first failure; later parameters may still be unread, so their values must not be
// used after false.
bool TBOParams::ValidateAll() {
    for (const auto& param : items_)
        if (!param->Validate()) return false;
    return true;
}

bool TBOParams::AllValid() const {
    return std::all_of(items_.begin(), items_.end(), [](const auto& param) { return param->Valid; });
}

TBOParam* TBOParams::ItemAt(int index) const { return index >= 0 && index < Count() ? Items(index) : nullptr; }

om::Object* TBOParams::ObjectOf(int index) const {
    auto* param = dynamic_cast<TBOParamObject*>(ItemAt(index));
    return param ? param->FoundObject : nullptr;
}

const om::ClassInfo* TBOParams::ClassOf(int index) const {
    auto* param = dynamic_cast<TBOParamClass*>(ItemAt(index));
    return param ? param->FoundClass : nullptr;
}

om::System* TBOParams::System() const { return space_ ? space_->GetSystem() : nullptr; }

void TBOParams::AddError(int code, const QString& message) { evaluator_->Fail(code, message); }

bool CatalogFailureAnswer(const std::exception& error, const TDatabaseErrorWatch& database, int& code,
                          QString& message, int otherCode, const QString& text) {
    // Comes before the database checks, so code 2 and the object names win even if the watch also
    // saw a failure.
    if (const auto* gone = dynamic_cast<const EObjectsGone*>(&error)) {
        code = 2;
        message = gone->Message();
        return true;
    }
    // A database error speaks for itself; for another exception the watch tells whether the
    // database failed underneath.
    const QString failure = dynamic_cast<const EDatabaseError*>(&error) ? ErrorMessageOf(error) : database.Raised();
    if (failure.isEmpty() && !dynamic_cast<const EDatabaseError*>(&error)) return false;
    if (GetCoreObject().ConnectionLostOn(failure)) {
        code = ceConnection;
        message = TCoreObject::LostConnectionText();
        return true;
    }
    code = otherCode;
    // Text "A" and failure "B" give "A", a line break and "B"; if one is empty, the other stands
    // alone.
    message = text.isEmpty() ? failure : failure.isEmpty() ? text : text + u'\n' + failure;
    return true;
}

bool TBOParams::AddCatalogError(const std::exception& error, const TDatabaseErrorWatch& database, int code,
                                const QString& text) {
    int answer = 0;
    QString message;
    if (!CatalogFailureAnswer(error, database, answer, message, code, text)) return false;
    // Cleared only once the failure is known to be the catalog's; on false the response keeps what
    // it had.
    evaluator_->GetResponse()->Clear();
    evaluator_->Fail(answer, message);
    return true;
}

bool TBOParams::HasAttribute(const QString& name) const { return evaluator_->GetRequest()->Attributes()->Exists(name); }

QString TBOParams::RequestName() const { return evaluator_->GetRequest()->Name(); }

}  // namespace materials
