#pragma once
// Services of other subsystems that the business model's code-derived members call. Each subsystem installs its
// service when it starts; a member whose service is not installed derives its empty value.

#include "platform/objectmodel/Object.h"

#include <QImage>

#include <functional>
#include <map>

namespace materials {

struct ModelServices {
    // The index of an object's picture in the program's common image list; -1 when not installed.
    std::function<int(om::Object&)> objectImageIndex;
    // The plain text of a rich-text description; without it the stored text is taken as it stands.
    std::function<QString(const QByteArray&)> richTextToPlainText;
    // Told of every value change of a member of a tree element, a sortament material or an enumeration item: the
    // follow-up work of the next save is queued by the member that changed. Unset: MemberChangedHook.
    std::function<void(om::Object&, const om::MemberInfo&)> memberChangedHook;
    // Designations of typo-sizes: the builder (by mode), the property values a typo-size must have, and its key.
    std::function<QString(om::Object&, int)> buildDesignation;
    std::function<void(om::Object&)> ensureTypoSizeValues;
    std::function<QString(om::Object&)> typoSizeItemKey;

    // The measurement manager: a number of `unit` to the basic unit of its entity and back. False when the
    // conversion fails (the callers then keep the number as it was). Unset: every conversion fails.
    std::function<bool(om::Object& unit, double value, double& result)> toBasicUnit;
    std::function<bool(om::Object& unit, double value, double& result)> fromBasicUnit;

    // The object that a text key names in a class ("V…" identifiers, "P<id>", "M<serial>", "EK_<key>"): the object
    // space's lookup, which also reads the database. Unset: the objects in memory are searched.
    std::function<om::Object*(om::System&, const QString& className, const QString& key)> findObjectByKey;
    // The database id of the row of `table` ("MATERIAL", "SORTAMENTEX") whose CODE is `code`, the code passed as a
    // bound parameter; -1 when there is none. Unset: the objects in memory are searched.
    std::function<qint64(om::System&, const QString& table, const QString& code)> findIdByCode;

    // Work queued for the next save by deletions and changes, by list name: "applicability" (Applicability list),
    // "composites" (visibility of composites), "rename" (sortament-instance names), "designation" (designation
    // builder), "releaseCategories" (access categories taken back). The owner of a list registers the routine that
    // takes an object into it (RegisterFollowUpList); a list nobody registered queues nothing. A list that holds
    // the objects themselves registers the routine that lets one go too: every object freed (a new object rolled
    // back, a deleted one saved, the whole system ending) leaves every list before it goes.
    std::map<QString, std::function<void(om::Object&)>> followUpLists;
    std::map<QString, std::function<void(om::Object&)>> followUpForget;
    // The window of an object by the class row of EditObjectByClass and InformObjectByClass (ModelHelpers.h) that
    // the object falls under: the routine of the window the subsystem owning it registered for the row in the
    // program's registry of windows, which opens the object in update (true) or inform (false) mode and answers
    // whether it changed; empty when none is registered. Unset: no object has a window.
    std::function<std::function<bool(om::Object& object, bool update)>(const om::Object& object, const QString& row)>
        objectWindow;
    // Deleting with a check of links (the administration): a leaf or any object (question, showWindow and askMode
    // as DeleteObjectWithCheck takes them; deleteMode false shows the links only), and a group with everything
    // below it. Each answers whether the object was deleted. Unset: nothing can be deleted this way.
    std::function<bool(om::Object& object, om::Object* extraObject, bool deleteMode, const QString& question,
                       bool showWindow, int askMode)> deleteObjectWithCheck;
    std::function<bool(om::Object& group, bool ask)> deleteTreeObjectWithCheck;
    // Whether a coating is assigned, under the filter property definition, to the filter object or one of its parent
    // groups (the coatings module). Unset: no coating fits.
    std::function<bool(om::Object& coating, const QString& objectId, const QString& propDefId)> coatingFitsFilter;
    // The classification engine of a dispatcher: commands ("SetCurrentRoutine", "SetFilterOff", ...), value checks,
    // creation checks and filters. Unset: no active library (commands and creation answer false, checks true).
    std::function<bool(om::Object& dispatcher, const QString& command, const QString& value, void* data)> classifierCommand;
    std::function<bool(om::Object& dispatcher, const QString& expression, const QString& key, const QString& data,
                       QString& constraints)> classifierValidate;
    std::function<bool(om::Object& dispatcher, const QString& expression, const QString& key)> classifierCanCreate;
    std::function<void(om::Object& dispatcher)> classifierApplyFilters;
    // The designation builder: the schema text of a pattern, and the rebuilding of the designations that depend on
    // a pattern (with the database updated when asked). Unset: empty schema, nothing rebuilt.
    std::function<QString(om::Object& pattern)> designationSchema;
    std::function<void(om::Object& pattern, bool updateDatabase)> recalculateDesignations;
    // The picture of an object's designation drawn with the object's font and background (GetBitMap). Unset: an
    // empty picture.
    std::function<QImage(om::Object&)> designationBitmap;
    // The sort text of a sortament instance (its designation fields in the pattern's custom order). Unset: the
    // instance's name, after its status digits when the pattern orders by status.
    std::function<QByteArray(om::Object& instance)> sortamentExOrder;
    // The codifier: the code of a codification object composed from its template (parts joined by the delimiter),
    // and whether a mandatory part has no code. Unset: empty code, nothing missing.
    std::function<QString(om::Object& codificationObject, const QString& delimiter)> composeCodificationCode;
    std::function<bool(om::Object& codificationObject)> hasNilMandatoryCode;
    // Whether a supplier or a supplier group is visible while the user's configuration checks applicability, its
    // lists read from the database first. Unset: the members already in memory are read.
    std::function<bool(om::Object& supplierOrGroup)> supplierVisible;
    // Information for the user; unset: not shown.
    std::function<void(const QString&)> showInformation;
    // The localizer; unset: every text is its own translation.
    std::function<QString(const QString&)> translate;
};

// The process-wide services of the model.
ModelServices& Services();

// The follow-up lists (ModelServices::followUpLists): registering a name replaces its routine; queueing into a list
// nobody registered does nothing.
void RegisterFollowUpList(const QString& name, std::function<void(om::Object&)> queue,
                          std::function<void(om::Object&)> forget = {});
void UnregisterFollowUpList(const QString& name);
void QueueFollowUp(const QString& name, om::Object& object);
// The object is being freed: every list that holds objects lets it go.
void ForgetFollowUps(om::Object& object);

// The translation of a text by the installed localizer.
QString TranslateModelText(const QString& text);

}  // namespace materials
