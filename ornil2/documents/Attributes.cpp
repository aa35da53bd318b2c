/*
 * Ties attributes to groups through links and lists the library files those attributes use. A
 * link's state sits in one shared block, which frees the group, and the attribute if owned, when
 * its last holder goes. Adding and duplicating both end in AddLink, while the file listing walks
 * the container through its iterator interface.
 */
#include "ornil2/documents/Attributes.h"

#include <algorithm>
#include <vector>

#include "ornil2/base/FileNames.h"
#include "ornil2/documents/SmartFileName.h"
#include "outside/ornil1/Hash.h"

namespace ornil2 {

namespace o1 = outside::ornil1;

AbstractAttrLink::AbstractAttrLink(AbstractAttribute* attribute, AbstractGroup* group)
    : shared_(std::make_shared<Shared>()) {
    shared_->attribute = attribute;
    shared_->group = group;
}

// The group always belongs to the block; the attribute is deleted only when `owns` is set.
AbstractAttrLink::Shared::~Shared() {
    if (owns) delete attribute;
    delete group;
}

// Takes charge of the attribute in either case. With an empty group it is deleted and the caller's
// pointer nulled, so a non-null pointer afterwards means it was added.
void AbstractAttrContainer::AddAttribute(const AbstractGroup& group, AbstractAttribute*& attribute) {
    if (attribute && !group.IsEmpty()) {
        AddLink(CreateLink(group, attribute));
        return;
    }
    delete attribute;
    attribute = nullptr;
}

void AbstractAttrContainer::DuplicateAttributeToGroup(const AbstractGroup& group, const AbstractAttrLink& link) {
    if (group.IsEmpty()) return;
    AbstractAttribute* copy = &link.GetAttribute().Duplicate();
    AddAttribute(group, copy);
}

void AbstractAttrContainer::GetExternalFilesNames(SPArray<VanDocExternalFileUse>& files,
                                                  ExternalFilesHandlingParam* param) {
    auto* iterator = dynamic_cast<IfAttrContainerIterator*>(this);
    if (!iterator) return;
    std::vector<std::uint32_t> keys;
    // A negative count is raised to zero, since converting it to size_t would ask for an enormous
    // reserve.
    keys.reserve(std::size_t(std::max(0, GetAttrCount())));
    for (AbstractAttribute* a = iterator->GetFirstAttribute(); a; a = iterator->GetNextAttribute()) {
        OpSmartFileName* library = a->GetSmartLibName();
        if (!library) continue;
        if (param) {
            o1::string name = library->GetStringFileName();
            // The handler may ask for the name to be stored back, so this runs for every attribute
            // with a library, without skipping repeats as the plain listing does.
            if (CheckExternalFilesHandling(name, kAttributeLibraryFile, param)) library->SetSmartFileName(name, false);
            AddFileNameWithCheck(files, kAttributeLibraryFile, name.c_str(), nullptr, true, false, false, false);
            continue;
        }
        // Many attributes share one library: each (name, library) is added once.
        std::uint32_t key = SimpleMakeName(a->GetName().c_str());
        key = o1::Hash32SN(key, SimpleMakeName(library->GetRelativeFileName().c_str()));
        key = o1::Hash32SN(key, SimpleMakeName(library->GetAbsoluteFileName().c_str()));
        // The keys stay sorted, so one binary search finds both a repeat and the place to insert a
        // new key.
        auto at = std::lower_bound(keys.begin(), keys.end(), key);
        if (at != keys.end() && *at == key) continue;
        keys.insert(at, key);
        AddFileNameWithCheck(files, kAttributeLibraryFile, library->GetStringFileName().c_str(), nullptr, true, false,
                             false, false);
    }
}

} // namespace ornil2
