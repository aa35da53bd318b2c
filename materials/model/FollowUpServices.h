#pragma once
// Work queued for the next save by deletions and changes of the model's objects, into lists named once here.

#include "materials/model/ServiceChain.h"
#include "platform/objectmodel/Object.h"

#include <array>
#include <functional>

namespace materials {

// The follow-up lists and their owners: every list the model or a window queues into is one of these, and the
// subsystem named beside it registers it.
enum class TFollowUpList {
    Applicability,      // "applicability": the administration's applicability list
    Composites,         // "composites": the administration's visibility of composites
    Rename,             // "rename": the administration's sortament-instance names
    Designation,        // "designation": the designation builder's queue (properties)
    ReleaseCategories,  // "releaseCategories": the access categories the administration takes back
};
inline constexpr int kFollowUpListCount = 5;
// The list's name, as the trace log and the tests name it.
QString FollowUpListName(TFollowUpList list);
// The subsystem that registers the list: "administration" or "properties".
QString FollowUpListOwner(TFollowUpList list);

// The follow-up lists of one object space: its owner of a list registers the routine that takes an object into it;
// a list that holds the objects themselves registers the routine that lets one go too: every object freed (a new
// object rolled back, a deleted one saved, the whole system ending) leaves every list before it goes.
// A list whose owner registered none of its lists is not kept in this space (the model alone, the tests of the layers
// below the owner): queueing into it does nothing. Queueing into a list its owner left out while it registered
// others is a programming error: the object is not queued and the error is reported (platform/ProgrammingError.h).
class FollowUpServices {
public:
    using TRoutine = std::function<void(om::Object&)>;
    virtual ~FollowUpServices() = default;
    // Told of every value change of a member of a tree element, a sortament material or an enumeration item: the
    // follow-up work of the next save is queued by the member that changed. The model's own: MemberChangedHook.
    virtual void MemberChanged(om::Object& object, const om::MemberInfo& member);
    // Registering a list replaces its routines; unregistering leaves it to nobody.
    virtual void Register(TFollowUpList list, TRoutine queue, TRoutine forget = {});
    virtual void Unregister(TFollowUpList list);
    virtual bool Registered(TFollowUpList list) const;
    virtual void Queue(TFollowUpList list, om::Object& object);
    // The object is being freed: every list that holds objects lets it go.
    virtual void Forget(om::Object& object);

    class Forward;

private:
    std::array<TRoutine, kFollowUpListCount> queue_;
    std::array<TRoutine, kFollowUpListCount> forget_;
};

// Every member handed on to the services below it in the chain: the base of one that serves a few members.
class FollowUpServices::Forward : public FollowUpServices {
public:
    explicit Forward(const TServiceChain<FollowUpServices>& chain) : chain_(chain) {}
    void MemberChanged(om::Object& object, const om::MemberInfo& member) override { Next().MemberChanged(object, member); }
    void Register(TFollowUpList list, TRoutine queue, TRoutine forget = {}) override {
        Next().Register(list, std::move(queue), std::move(forget));
    }
    void Unregister(TFollowUpList list) override { Next().Unregister(list); }
    bool Registered(TFollowUpList list) const override { return Next().Registered(list); }
    void Queue(TFollowUpList list, om::Object& object) override { Next().Queue(list, object); }
    void Forget(om::Object& object) override { Next().Forget(object); }

protected:
    FollowUpServices& Next() const { return chain_.Below(*this); }

private:
    const TServiceChain<FollowUpServices>& chain_;
};

// The object into the list of its object space's follow-ups.
void QueueFollowUp(TFollowUpList list, om::Object& object);
// The object is being freed: it leaves every list of its object space's follow-ups.
void ForgetFollowUps(om::Object& object);

}  // namespace materials
