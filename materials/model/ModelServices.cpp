/*
 * Gets a system's services object, making one on first use, and holds the model's own answers,
 * which serve a concern while nothing is installed over them. Those answers are mostly neutral:
 * false, an empty text or picture, or the input handed back. Follow-ups run through a table of
 * routines indexed by list: a subsystem registers a queue and a forget routine, and QueueFollowUp
 * and ForgetFollowUps reach them through the object's system. A list has to be registered before
 * objects are queued on it, since an object queued earlier is not kept for later.
 */
#include "materials/model/ModelServices.h"

#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "platform/ProgrammingError.h"

namespace materials {

// ---- finding the services ----

TModelServices::TModelServices() = default;
// Defined here, where TServiceInstalls is a complete type, because destroying kept_ deletes one.
TModelServices::~TModelServices() = default;

TModelServices* FindModelServices(const om::System& system) {
    // The cast gives null both when the system has no services and when it holds services of
    // another type.
    return dynamic_cast<TModelServices*>(system.services());
}

TModelServices& ModelServicesOf(om::System& system) {
    if (TModelServices* services = FindModelServices(system)) return *services;
    auto own = std::make_unique<TModelServices>();
    // The reference is taken before the move, after which `own` no longer holds the object.
    TModelServices& kept = *own;
    system.keepServices(std::move(own));
    return kept;
}

TModelServices& ModelServicesOf(const om::Object& object) { return ModelServicesOf(object.objectSystem()); }

// ---- the model's own answers (lookups: ModelHelpers.cpp, supplier visibility: MaterialBehaviour.cpp, the sort
// text of instances: SortamentBehaviour.cpp, beside what they share) ----

bool UnitConversionServices::ToBasicUnit(om::Object&, double, double&) { return false; }
// False tells the caller that nothing was converted; the output argument is left as it was.
bool UnitConversionServices::FromBasicUnit(om::Object&, double, double&) { return false; }

QString DesignationServices::BuildDesignation(om::Object&, int) { return QString(); }
void DesignationServices::EnsureTypoSizeValues(om::Object& typoSize) {
    // The qualification is needed: inside this member the plain name finds the member itself,
    // which hides the free function. An object that is no typo-size is ignored.
    if (auto* size = ModelCast<TTypoSizeValue>(&typoSize)) materials::EnsureTypoSizeValues(size);
}
QString DesignationServices::TypoSizeItemKey(om::Object& typoSize) {
    auto* size = ModelCast<TTypoSizeValue>(&typoSize);
    return size ? size->GetItemKey() : QString();
}
QString DesignationServices::DesignationSchema(om::Object&) { return QString(); }
void DesignationServices::RecalculateDesignations(om::Object&, bool) {}
QImage DesignationServices::DesignationBitmap(om::Object&) { return QImage(); }

bool ClassifierServices::ExecuteCommand(om::Object&, const QString&, const QString&, void*) { return false; }
// Accepts every value, unlike the neighbouring answers, which refuse; the message argument stays
// untouched.
bool ClassifierServices::ValidateValue(om::Object&, const QString&, const QString&, const QString&, QString&) {
    return true;
}
bool ClassifierServices::CanCreateObject(om::Object&, const QString&, const QString&) { return false; }
void ClassifierServices::ApplyFilters(om::Object&) {}

QString CodificationServices::ComposeCodificationCode(om::Object&, const QString&) { return QString(); }
bool CodificationServices::HasNilMandatoryCode(om::Object&) { return false; }

bool ConfigurationFilterServices::CoatingFitsFilter(om::Object&, const QString&, const QString&) { return false; }

int PresentationServices::ObjectImageIndex(om::Object&) { return -1; }
// Only decodes the bytes as UTF-8, so any markup in them stays in the result.
QString PresentationServices::RichTextToPlainText(const QByteArray& text) { return QString::fromUtf8(text); }
void PresentationServices::ShowInformation(const QString&) {}
QString PresentationServices::Translate(const QString& text) { return text; }
PresentationServices::TObjectWindowRoutine PresentationServices::ObjectWindow(const om::Object&, const QString&) {
    return {};
}

QString TranslateModelText(om::System& system, const QString& text) {
    return ModelServicesOf(system).Presentation().Translate(text);
}

QString TranslateModelText(const om::Object& object, const QString& text) {
    return TranslateModelText(object.objectSystem(), text);
}

// ---- follow-up lists ----

QString FollowUpListName(TFollowUpList list) {
    switch (list) {
    case TFollowUpList::Applicability: return QStringLiteral("applicability");
    case TFollowUpList::Composites: return QStringLiteral("composites");
    case TFollowUpList::Rename: return QStringLiteral("rename");
    case TFollowUpList::Designation: return QStringLiteral("designation");
    case TFollowUpList::ReleaseCategories: return QStringLiteral("releaseCategories");
    }
    // Reached only by a value outside the enumerators, which is then named by its number.
    return QString::number(int(list));
}

QString FollowUpListOwner(TFollowUpList list) {
    return list == TFollowUpList::Designation ? QStringLiteral("properties") : QStringLiteral("administration");
}

void FollowUpServices::MemberChanged(om::Object& object, const om::MemberInfo& member) {
    MemberChangedHook(object, member);
}

void FollowUpServices::Register(TFollowUpList list, TRoutine queue, TRoutine forget) {
    // Replaces whatever pair the list had; routines do not add up.
    queue_[size_t(list)] = std::move(queue);
    forget_[size_t(list)] = std::move(forget);
}

void FollowUpServices::Unregister(TFollowUpList list) {
    queue_[size_t(list)] = nullptr;
    forget_[size_t(list)] = nullptr;
}

bool FollowUpServices::Registered(TFollowUpList list) const { return bool(queue_[size_t(list)]); }

void FollowUpServices::Queue(TFollowUpList list, om::Object& object) {
    if (const TRoutine& queue = queue_[size_t(list)]) {
        queue(object);
        return;
    }
    // With no routine for the list, the object is dropped. That is reported only if the same owner
    // registered another list: Rename queued while only Composites is registered is reported, but
    // with only Designation registered it passes silently.
    const QString owner = FollowUpListOwner(list);
    for (int other = 0; other < kFollowUpListCount; ++other)
        if (queue_[size_t(other)] && FollowUpListOwner(TFollowUpList(other)) == owner) {
            suite::reportProgrammingError(
                QStringLiteral("FollowUpServices::Queue"),
                QStringLiteral("the follow-up list \"%1\" was not registered by its owner, the %2: %3 was not queued")
                    .arg(FollowUpListName(list), owner, object.classInfo().name));
            // One registered list of the owner is proof enough, so a call reports at most once.
            return;
        }
}

void FollowUpServices::Forget(om::Object& object) {
    // The object is passed to every list's routine, since no record is kept here of where it was
    // queued.
    for (const TRoutine& forget : forget_)
        if (forget) forget(object);
}

void QueueFollowUp(TFollowUpList list, om::Object& object) {
    ModelServicesOf(object).FollowUps().Queue(list, object);
}

void ForgetFollowUps(om::Object& object) {
    // Looks the services up without making any: where none exist, no list has been registered and
    // there is nothing to forget.
    if (TModelServices* services = FindModelServices(object.objectSystem())) services->FollowUps().Forget(object);
}

}  // namespace materials
