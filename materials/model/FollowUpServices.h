#pragma once
// Work queued for the next save by deletions and changes of the model's objects.

#include "materials/model/InstalledServices.h"
#include "platform/objectmodel/Object.h"

#include <functional>
#include <map>

namespace materials {

struct FollowUpServices : InstalledServices<FollowUpServices> {
    // Told of every value change of a member of a tree element, a sortament material or an enumeration item: the
    // follow-up work of the next save is queued by the member that changed. Unset: MemberChangedHook.
    std::function<void(om::Object&, const om::MemberInfo&)> memberChangedHook;
    // The lists by name: "applicability" (Applicability list), "composites" (visibility of composites), "rename"
    // (sortament-instance names), "designation" (designation builder), "releaseCategories" (access categories taken
    // back). The owner of a list registers the routine that takes an object into it (RegisterFollowUpList); a list
    // nobody registered queues nothing. A list that holds the objects themselves registers the routine that lets
    // one go too: every object freed (a new object rolled back, a deleted one saved, the whole system ending)
    // leaves every list before it goes.
    std::map<QString, std::function<void(om::Object&)>> followUpLists;
    std::map<QString, std::function<void(om::Object&)>> followUpForget;
};

// Registering a name replaces its routine; queueing into a list nobody registered does nothing.
void RegisterFollowUpList(const QString& name, std::function<void(om::Object&)> queue,
                          std::function<void(om::Object&)> forget = {});
void UnregisterFollowUpList(const QString& name);
void QueueFollowUp(const QString& name, om::Object& object);
// The object is being freed: every list that holds objects lets it go.
void ForgetFollowUps(om::Object& object);

}  // namespace materials
