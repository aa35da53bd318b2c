#pragma once
// The registry of the windows and services other subsystems add to the catalog's windows: objects of the kinds
// materials/catalog/core/Extensions.h declares, each registered by the subsystem that made it. The program has one,
// its object space's; the catalog spaces over the object space's system hand it to their windows.

#include <QObject>
#include <QString>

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
