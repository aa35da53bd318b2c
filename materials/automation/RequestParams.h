#pragma once
// The parameters of an automation request. A handler declares the attributes it expects on the evaluator's
// parameter list, validates them all at once and then reads the typed values, the resolved classes and objects by
// declaration index. Validation reports the first failure as the request's result (codes 3, 4, 333, 109, 2):
//
//   TBOParams& p = evaluator.Params();
//   p.Clear();
//   TBOParamClass* cls = p.AddClassParam(nullptr, "ClassID");
//   p.AddObjectParam(cls, "ObjectID");
//   p.AddParam("Options", 0, ptInteger)->Default = 3;
//   if (!p.ValidateAll()) return;          // the error is the evaluator's Result()
//   om::Object* object = p.ObjectOf(1);

#include "materials/foundation/Exception.h"
#include "materials/model/BusinessModel.h"
#include "outside/bosimple/Variant.h"

#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace materials {

class TComRequestEvaluator;
class TObjectSpace;
class TBOParams;

enum TBOParamType : quint8 { ptText = 1, ptInteger = 2, ptFloat = 3, ptBoolean = 5 };
inline constexpr quint8 kParamRequired = 1, kParamBlankAllowed = 2;

class TBOParam {
public:
    TBOParam(TBOParams* owner, const QString& name, quint8 flags, TBOParamType type);
    virtual ~TBOParam() = default;

    virtual bool Validate();
    bool Required() const { return Flags & kParamRequired; }
    void SetRequired(bool value);
    void SetAllowedValues(std::vector<outside::bosimple::Variant> values) { AllowedValues = std::move(values); }

    QString Name;
    TBOParamType Type;
    quint8 Flags;
    outside::bosimple::Variant Value;
    outside::bosimple::Variant Default;
    TBOParams* Owner;
    bool Valid = false;
    bool Validated = false;
    std::vector<outside::bosimple::Variant> AllowedValues;
};

class TBOParamClass : public TBOParam {
public:
    TBOParamClass(TBOParams* owner, const QString& name);
    bool Validate() override;
    void AddAllowedClass(const om::ClassInfo* cls);

    std::vector<const om::ClassInfo*> AllowedClasses;
    const om::ClassInfo* FoundClass = nullptr;
};

class TBOParamObject : public TBOParam {
public:
    TBOParamObject(TBOParams* owner, const QString& name);
    bool Validate() override;
    void SetClassParam(TBOParamClass* param) { ClassParam = param; FixedClass = nullptr; }
    void SetFixedClass(const om::ClassInfo* cls) { FixedClass = cls; ClassParam = nullptr; }

    TBOParamClass* ClassParam = nullptr;
    const om::ClassInfo* FixedClass = nullptr;
    om::Object* FoundObject = nullptr;
};

// What a request answers for a failure of the catalog: objects another program deleted (EObjectsGone) code 2 with
// the names of the objects; a lost connection the status code 1 and the lost-connection text (the program then
// ends, TCoreObject::ConnectionLost); any other database failure `otherCode` with `text` followed by the database's
// own words (the words alone without a text). False for a failure that is not the catalog's: `error` is not a
// database error and `database` saw none.
bool CatalogFailureAnswer(const std::exception& error, const TDatabaseErrorWatch& database, int& code,
                          QString& message, int otherCode = 1000, const QString& text = {});

class TBOParams {
public:
    TBOParams(TObjectSpace* space, TComRequestEvaluator* evaluator);
    ~TBOParams();
    TBOParams(const TBOParams&) = delete;
    TBOParams& operator=(const TBOParams&) = delete;

    void Clear();
    TBOParam* AddParam(const QString& name, quint8 flags, TBOParamType type);
    // A required class parameter with that one allowed class (none: any class).
    TBOParamClass* AddClassParam(const om::ClassInfo* allowedClass, const QString& name);
    TBOParamObject* AddObjectParam(TBOParamClass* classParam, const QString& name);
    TBOParamObject* AddObjectParamOfClass(const om::ClassInfo* cls, const QString& name);
    TBOParamObject* AddObjectParamByIndex(int index, const QString& name);
    // "Client": required integer, the calling program's window (X11 window id, or 0).
    TBOParam* AddClientParam();

    int Count() const { return int(items_.size()); }
    TBOParam* Items(int index) const { return items_.at(size_t(index)).get(); }
    // None for an index out of range.
    TBOParam* ItemAt(int index) const;
    bool ValidateAll();
    bool AllValid() const;
    om::Object* ObjectOf(int index) const;
    const om::ClassInfo* ClassOf(int index) const;

    TObjectSpace* ObjectSpace() const { return space_; }
    void SetObjectSpace(TObjectSpace* space) { space_ = space; }
    om::System* System() const;
    // Sets the request's result when code is not 0 (a later error replaces an earlier one): TComRequestEvaluator::Fail.
    void AddError(int code, const QString& message);
    // A request that met a failure of the catalog answers what happened (CatalogFailureAnswer), everything it
    // answered before gone; False (nothing answered) for a failure that is not the catalog's.
    bool AddCatalogError(const std::exception& error, const TDatabaseErrorWatch& database, int code = 1000,
                         const QString& text = {});
    bool HasAttribute(const QString& name) const;
    QString RequestName() const;
    TComRequestEvaluator* Evaluator() const { return evaluator_; }

private:
    TObjectSpace* space_;
    TComRequestEvaluator* evaluator_;
    std::vector<std::unique_ptr<TBOParam>> items_;
};

// The model name of a class (its name without the generated "T").
inline QString ModelClassName(const om::ClassInfo* cls) { return cls ? cls->name : QString(); }

}  // namespace materials
