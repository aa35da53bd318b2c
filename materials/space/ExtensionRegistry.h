#pragma once
// The registry of the windows and services other subsystems add to the catalog's windows: objects of the kinds
// materials/catalog/core/Extensions.h declares, each registered by the subsystem that made it. The program has one,
// its object space's; the catalog spaces over the object space's system hand it to their windows.

#include "platform/objectmodel/Object.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

// What every extension is: an object with an id, which names it in the registry.
class IExtension {
public:
    virtual ~IExtension() = default;
    virtual QString Id() const = 0;
};

// The extensions of one program, in the order they registered. It owns none of them: each is owned by the set
// (TExtensionSet) of the subsystem that made it. Changed() follows every registration and every removal.
// An id names one extension, whatever its kind: a second registration of an id is refused (an EMaterialsError
// naming the id) and the registry keeps the first, so that no window finds one of two by the order of their
// start-up.
class TExtensionRegistry : public QObject {
    Q_OBJECT
public:
    TExtensionRegistry() = default;
    ~TExtensionRegistry() override;

    // Registers the extension; an EMaterialsError when another of its id is registered (the same one again: nothing).
    void Add(IExtension& extension);
    void Remove(IExtension& extension);

    // Every extension of the kind, in the order of registration.
    template <class Kind>
    std::vector<Kind*> All() const {
        std::vector<Kind*> found;
        for (IExtension* extension : extensions_)
            if (auto* kind = dynamic_cast<Kind*>(extension)) found.push_back(kind);
        return found;
    }
    // The extension of the kind with the id; none when it is not registered.
    template <class Kind>
    Kind* Find(QStringView id) const {
        for (IExtension* extension : extensions_)
            if (auto* kind = dynamic_cast<Kind*>(extension); kind && extension->Id() == id) return kind;
        return nullptr;
    }
    // The first extension of the kind (kinds a program has one of); none when none registered.
    template <class Kind>
    Kind* First() const {
        for (IExtension* extension : extensions_)
            if (auto* kind = dynamic_cast<Kind*>(extension)) return kind;
        return nullptr;
    }

signals:
    void Changed();

private:
    std::vector<IExtension*> extensions_;
};

// The window that opens an object of a class in update or inform mode (EditObjectByClass, InformObjectByClass,
// HasObjectWindow of the model, which choose the row an object falls under, and which the object space's model
// services find here): its id is the row's class
// ("Material", "AbsTreeNode", ...), one window a row. The routine answers whether the object changed. A concrete
// kind, not an interface: the model runs a copy of the routine, so a window that takes windows away while it runs
// does not take itself away under its own feet.
class TObjectWindow final : public IExtension {
public:
    using TRoutine = std::function<bool(om::Object& object, bool update)>;
    TObjectWindow(QString rowClass, TRoutine open) : row_(std::move(rowClass)), open_(std::move(open)) {}
    QString Id() const override { return row_; }
    const TRoutine& Routine() const { return open_; }

private:
    QString row_;
    TRoutine open_;
};

// The extensions one subsystem registered: made and registered by Add, unregistered and freed (the last first)
// when the set goes.
class TExtensionSet {
public:
    explicit TExtensionSet(TExtensionRegistry& registry) : registry_(registry) {}
    ~TExtensionSet();
    TExtensionSet(const TExtensionSet&) = delete;
    TExtensionSet& operator=(const TExtensionSet&) = delete;

    // The extension made and registered; an EMaterialsError when the registry refuses it (it is then freed).
    template <class Extension, class... Args>
    Extension& Add(Args&&... args) {
        auto extension = std::make_unique<Extension>(std::forward<Args>(args)...);
        Extension& added = *extension;
        registry_.Add(added);
        owned_.push_back(std::move(extension));
        return added;
    }
    TExtensionRegistry& Registry() const { return registry_; }

private:
    TExtensionRegistry& registry_;
    std::vector<std::unique_ptr<IExtension>> owned_;
};

}  // namespace materials
