#pragma once
// The classification engine behind a classification dispatcher (TClassificationDispatcher).

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

namespace materials {

class ClassifierServices {
public:
    virtual ~ClassifierServices() = default;
    // Commands ("SetCurrentRoutine", "SetFilterOff", ...), value checks, creation checks and filters. The model's
    // own: no active library (commands and creation answer false, checks true, filters do nothing).
    virtual bool ExecuteCommand(om::Object& dispatcher, const QString& command, const QString& value, void* data);
    virtual bool ValidateValue(om::Object& dispatcher, const QString& expression, const QString& key,
                               const QString& data, QString& constraints);
    virtual bool CanCreateObject(om::Object& dispatcher, const QString& expression, const QString& key);
    virtual void ApplyFilters(om::Object& dispatcher);

    class Forward;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class ClassifierServices::Forward : public ClassifierServices {
public:
    explicit Forward(const TServiceChain<ClassifierServices>& chain) : chain_(chain) {}
    bool ExecuteCommand(om::Object& dispatcher, const QString& command, const QString& value, void* data) override {
        return Next().ExecuteCommand(dispatcher, command, value, data);
    }
    bool ValidateValue(om::Object& dispatcher, const QString& expression, const QString& key, const QString& data,
                       QString& constraints) override {
        return Next().ValidateValue(dispatcher, expression, key, data, constraints);
    }
    bool CanCreateObject(om::Object& dispatcher, const QString& expression, const QString& key) override {
        return Next().CanCreateObject(dispatcher, expression, key);
    }
    void ApplyFilters(om::Object& dispatcher) override { Next().ApplyFilters(dispatcher); }

protected:
    ClassifierServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<ClassifierServices>& chain_;
};

}  // namespace materials
