// Behaviour of the classification routines and of the dispatcher that forwards to the classification engine.

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelServices.h"

namespace materials {

namespace {
// The active state has no storage of its own; it is this one bit of options. Writers must keep the
// other bits: options of 0x4001 become 0x0001 when the routine is switched off.
constexpr qint32 kActiveRoutineBit = 0x4000;

bool classifierMemberIs(const om::MemberInfo& member, const char16_t* name) {
    return member.name.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}
}  // namespace

bool TClassificationRoutine::DeriveMember(om::Derivation& d) {
    if (classifierMemberIs(d.member, u"active")) {
        d.value = om::Value((options() & kActiveRoutineBit) != 0);
        return true;
    }
    return TBusinessClassesRoot::DeriveMember(d);
}

// Switching off clears this routine's bit and tells the dispatcher nothing. Switching on also
// affects the other routines of the library and the dispatcher.
bool TClassificationRoutine::ReverseDeriveMember(const om::MemberInfo& member, const om::Value& value) {
    if (!classifierMemberIs(member, u"active")) return TBusinessClassesRoot::ReverseDeriveMember(member, value);
    if (!value.toBool()) {
        setOptions(options() & ~kActiveRoutineBit);
        return true;
    }
    // The library's routines are switched off before this one's bit is set. The other way round,
    // this routine would lose its bit again if the list holds it. Without a library only the bit
    // changes.
    TClassificationLibrary* library = classificationLibrary();
    if (library)
        for (TClassificationRoutine* routine : library->routines()) routine->setActive(false);
    setOptions(options() | kActiveRoutineBit);
    // The bit must already be set here, because DiscardFilters looks for active routines and would
    // otherwise pass over the filters of this one. The command's answer is not checked, so a
    // refusal leaves the routine active in the model.
    if (TClassificationDispatcher* dispatcher = library ? library->dispatcher() : nullptr) {
        dispatcher->ExecuteCommand(QStringLiteral("SetCurrentRoutine"), code(), nullptr);
        dispatcher->DiscardFilters();
    }
    return true;
}

// This and the calls below pass the dispatcher itself along, so the engine knows which one is
// asking.
bool TClassificationDispatcher::CanCreateObject(const QString& expression, const QString& externalKey) {
    return ModelServicesOf(*this).Classifier().CanCreateObject(*this, expression, externalKey);
}

bool TClassificationDispatcher::ValidateValue(const QString& expression, const QString& externalKey,
                                              const QString& data, QString& constraints) {
    return ModelServicesOf(*this).Classifier().ValidateValue(*this, expression, externalKey, data, constraints);
}

bool TClassificationDispatcher::ExecuteCommand(const QString& command, const QString& value, void* data) {
    return ModelServicesOf(*this).Classifier().ExecuteCommand(*this, command, value, data);
}

void TClassificationDispatcher::ApplyFilters() {
    ModelServicesOf(*this).Classifier().ApplyFilters(*this);
}

// Each filter of an active routine is disabled in the model and then reported to the engine by its
// code, which keeps the two in step. Filters of inactive routines are left alone.
void TClassificationDispatcher::DiscardFilters() {
    // The active routine is the one whose bit is set among the routines of the dispatcher's libraries.
    for (TClassificationLibrary* library : libraries())
        for (TClassificationRoutine* routine : library->routines()) {
            if (!routine->active()) continue;
            for (TClassificationFilter* filter : routine->filters()) {
                filter->setEnabled(false);
                ExecuteCommand(QStringLiteral("SetFilterOff"), filter->code(), nullptr);
            }
        }
}

}  // namespace materials
