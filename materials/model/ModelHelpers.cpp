// Shared routines of the model: lookups, sort keys, the auxiliary property of typo-sizes and the follow-ups of
// deletions and changes.

#include "materials/model/ModelHelpers.h"

#include "materials/foundation/Crc64.h"
#include "materials/foundation/DataStream.h"
#include "materials/foundation/Exception.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"
#include "materials/model/PropValueRec.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"
#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QLocale>

#include <algorithm>
#include <set>

namespace materials {

namespace {

// The values an object sees of a definition in a context: its own first, then those of its parent groups.
TPropValue* helperOwnValue(om::Object* object, TPropDef* propDef, const QString& contextId) {
    // An object that cannot hold values, a null object and a null definition all end as "no
    // value", so callers need not test first.
    auto* owner = ModelCast<TPropHavingObject>(object);
    if (!owner || !propDef) return nullptr;
    for (TPropValue* value : owner->propValue()) {
        // Values already deleted may still stand in the list and must not be found again.
        if (value->isDeleted() || value->propDef() != propDef) continue;
        TContext* context = value->context();
        // An empty context id asks for the value without a context; it does not match a value that
        // has one. A given id must equal the id of the value's context.
        if (contextId.isEmpty() ? context == nullptr : (context && context->objectID() == contextId)) return value;
    }
    return nullptr;
}

// A null context becomes the empty id, which helperOwnValue reads as "without context".
QString helperContextId(TContext* context) { return context ? context->objectID() : QString(); }

void helperQueue(TFollowUpList list, om::Object* object) {
    // Null is dropped here, so the hooks can pass a role's target without testing it.
    if (object) QueueFollowUp(list, *object);
}

void helperReleaseCategories(om::Object& object) {
    auto* selectable = ModelCast<TSelectedAbleObject>(&object);
    // Objects of classes that cannot hold categories are passed over.
    if (!selectable) return;
    // The categories assigned to the object itself reached other objects: any holder makes it a candidate.
    if (selectable->categoryAccessObject().Count() > 0) helperQueue(TFollowUpList::ReleaseCategories, &object);
}

// Deletes the assemblies derived from an object, the last first, so that the list never shifts under the loop.
void helperDeleteDerivedAssemblies(TPropHavingObject* owner) {
    // The assemblies the object is a member of, each once.
    std::vector<om::Object*> assemblies;
    // Collected before anything is deleted, because deleting an assembly may change the member
    // list being walked. An assembly the object belongs to twice is entered once.
    for (TAssemblyMember* member : owner->assemblyMember())
        if (TAssembly* assembly = member->assembly(); assembly && std::find(assemblies.begin(), assemblies.end(), assembly) == assemblies.end())
            assemblies.push_back(assembly);
    // Checked again for each, since deleting one assembly may already have taken another with it.
    for (auto it = assemblies.rbegin(); it != assemblies.rend(); ++it)
        if (!(*it)->isDeleted()) (*it)->deleteObject();
}

// The objects in memory, through the interpreter's lookup that knows every key form of the catalog (its
// conversion error of a malformed "M"/"P" key passes on).
om::Object* helperSearchMemory(om::System& system, const QString& className, const QString& key) {
    om::ocl::RuntimeModel model(system);
    om::ocl::Interpreter interpreter(model);
    return om::ocl::RuntimeModel::object(om::ocl::FindObjectByKey(interpreter, className, key));
}

}  // namespace

// ---- property values ----

TPropValue* FindPropValue(om::Object* object, TPropDef* propDef, const QString& contextId) {
    return helperOwnValue(object, propDef, contextId);
}

TPropValue* FindPropValueByContext(om::Object* object, TPropDef* propDef, TContext* context) {
    return helperOwnValue(object, propDef, helperContextId(context));
}

TPropValue* FindPropValueEx(om::Object* object, TPropDef* propDef, const QString& contextId, bool& inherited) {
    // Set at the start, so it is false both for an own value and when nothing is found; it is true
    // only when a parent group supplied the value.
    inherited = false;
    if (TPropValue* own = helperOwnValue(object, propDef, contextId)) return own;
    // A tree element sees the values of its parent groups, the nearest first.
    auto* element = ModelCast<TAbsTreeElement>(object);
    for (TAbsTreeNode* parent = element ? element->partOf() : nullptr; parent; parent = parent->partOf())
        if (TPropValue* value = helperOwnValue(parent, propDef, contextId)) {
            inherited = true;
            return value;
        }
    return nullptr;
}

TPropValue* FindPropValueInContext(om::Object* object, TPropDef* propDef, TContext* context, bool& inherited) {
    return FindPropValueEx(object, propDef, helperContextId(context), inherited);
}

// ---- sortament instances ----

QString SortamentExStoredName(const QString& derivedName) {
    // Names longer than kSortamentExNameLength are cut to it and shorter ones pass unchanged, so
    // two long derived names with the same beginning share one stored name.
    return derivedName.size() > kSortamentExNameLength ? derivedName.left(kSortamentExNameLength) : derivedName;
}

QString SortamentExDerivedHash(TSortamentEx* instance) {
    // The checksum depends on the order of writing: sortament id, material id, size text, then the
    // property hashes. Absent parts are skipped and write nothing. Changing the order or the set
    // changes the hash of every instance.
    TDataStream stream;
    TSortamentMaterial* link = instance->sortamentMaterial();
    if (link) {
        if (TSortament* sortament = link->sortament()) stream.WriteString(sortament->objectID());
        if (TMaterial* material = link->material()) stream.WriteString(material->objectID());
    }
    if (TTypoSizeValue* size = instance->typoSizeValue()) stream.WriteString(size->itemValue());
    // Only the values of the designation's properties count: two instances that differ in other properties are
    // the same instance for the catalog.
    std::set<om::Object*> designationProps;
    // Without a link, a document or a pattern the set stays empty, and no property value enters
    // the hash.
    TGOST_TU* document = link ? link->gost_TU() : nullptr;
    if (TDesignationPattern* pattern = document ? document->designationPattern() : nullptr)
        for (TFieldDef* field : pattern->fieldDef())
            if (field->propDef()) designationProps.insert(field->propDef());
    std::vector<TPropValue*> values;
    for (TPropValue* value : instance->propValue())
        if (!value->isDeleted() && value->propDef() && designationProps.count(value->propDef())) values.push_back(value);
    // Sorted by the definition's id, so that instances whose values were added in a different
    // order still get the same hash.
    std::stable_sort(values.begin(), values.end(), [](TPropValue* a, TPropValue* b) {
        return a->propDef()->objectID() < b->propDef()->objectID();
    });
    for (TPropValue* value : values) stream.WriteString(value->derivedHash());
    return CheckSumToHex(stream.GetCheckSum());
}

TSortamentEx* FindDuplicateSortamentEx(TSortamentEx* instance) {
    // Duplicates are looked for among the instances of the same sortament-material link; an
    // instance without a link has none.
    TSortamentMaterial* link = instance ? instance->sortamentMaterial() : nullptr;
    if (!link) return nullptr;
    const QString hash = instance->derivedHash();
    // The instance itself is in this list and would match its own hash, so it is left out, as are
    // deleted ones.
    for (TSortamentEx* other : link->sortamentEx())
        if (other != instance && !other->isDeleted() && other->derivedHash() == hash) return other;
    return nullptr;
}

// ---- association link objects ----

TSortamentMaterial* FindSortamentMaterial(TSortament* sortament, TMaterial* material) {
    if (!sortament || !material) return nullptr;
    for (TSortamentMaterial* link : sortament->SortamentMaterial())
        if (link->material() == material) return link;
    return nullptr;
}

TSubstitution* FindSubstitution(TMaterial* material, TMaterial* substitute) {
    // Either end missing means no link; this is tested first because both are needed for the
    // search.
    if (!material || !substitute) return nullptr;
    // The substitutes and their link objects are read as parallel lists: the position of the
    // substitute gives the position of its link. The bound check covers a link list that is
    // shorter.
    const int index = material->substitutes().IndexOf(substitute);
    TSubstitutionList links = material->substitutesSubstitution();
    return index >= 0 && index < links.Count() ? links[index] : nullptr;
}

TSupplierMaterial* FindSupplierMaterial(TMaterial* material, TSupplier* supplier) {
    // Unlike FindSubstitution, the link objects themselves are walked and compared by their
    // supplier, so no order of the lists matters.
    if (!material || !supplier) return nullptr;
    for (TSupplierMaterial* link : material->SupplierMaterial())
        if (link->supplier() == supplier) return link;
    return nullptr;
}

TSupplierSortamentEx* FindSupplierSortamentEx(TSortamentEx* instance, TSupplier* supplier) {
    if (!instance || !supplier) return nullptr;
    for (TSupplierSortamentEx* link : instance->SupplierSortamentEx())
        if (link->supplier() == supplier) return link;
    return nullptr;
}

// ---- codes and keys ----

om::Object* FindObjectByKey(om::System& system, const QString& className, const QString& key) {
    // An empty key finds nothing and does not reach the lookup services.
    if (key.isEmpty()) return nullptr;
    // Goes through the object space's services, so an installed service may look further than
    // memory. The interpreter's error is turned into EMaterialsError, the type callers of the
    // model expect; other exceptions pass unchanged.
    try {
        return ModelServicesOf(system).Lookups().FindObjectByKey(system, className, key);
    } catch (const om::ocl::Error& e) {
        throw EMaterialsError(e.message());
    }
}

om::Object* FindObjectByObjectID(om::System& system, const QString& className, const QString& objectId) {
    // Evaluated directly in the interpreter, without the lookup services and their key forms: the
    // id is compared as it stands.
    om::ocl::RuntimeModel model(system);
    om::ocl::Interpreter interpreter(model);
    const om::ocl::ClassRef cls = model.findClass(className);
    // An unknown class name gives no object rather than an error.
    if (!cls) return nullptr;
    // The class and the id are bound as variables instead of being pasted into the expression, so
    // quotes in an id cannot change its meaning.
    const om::ocl::Value found =
        interpreter.evaluate(QStringLiteral("varClass.allInstances->select(objectID=varId)->first"), {},
                             {{QStringLiteral("varClass"), om::ocl::Value(cls)},
                              {QStringLiteral("varId"), om::ocl::Value(objectId)}});
    return om::ocl::RuntimeModel::object(found.toObject());
}

namespace {

om::Object* helperObjectWithCode(om::System& system, const QString& table, const QString& code) {
    return ModelServicesOf(system).Lookups().FindObjectByCode(system, table, code);
}

}  // namespace

// The end of the service chain for keys. It must call the memory search and not the free
// FindObjectByKey, which would come back here through the services.
om::Object* ObjectLookupServices::FindObjectByKey(om::System& system, const QString& className, const QString& key) {
    return helperSearchMemory(system, className, key);
}

om::Object* ObjectLookupServices::FindObjectByCode(om::System& system, const QString& table, const QString& code) {
    // "MATERIAL" selects the class Material; any other table name is taken as SortamentEx.
    const om::ClassInfo* cls =
        system.typeSystem().classInfo(table == u"MATERIAL" ? QStringView(u"Material") : QStringView(u"SortamentEx"));
    if (!cls) return nullptr;
    // A walk over all instances with an exact, case-sensitive comparison; the first match wins.
    for (om::Object* object : system.allInstances(*cls))
        if (object->get(u"code").toString() == code) return object;
    return nullptr;
}

// The model alone has no store to ask, so it accepts the object as it is; EditObjectByClass calls
// this before opening a window.
void ObjectLookupServices::ExpectStored(om::Object&) {}

om::Object* FindObjectByCode(om::System& system, bool preferMaterial, const QString& code) {
    // A code of blanks counts as no code. Otherwise the code is searched as given, untrimmed.
    if (code.trimmed().isEmpty()) return nullptr;
    // Both tables are asked, because one code may stand in each; preferMaterial decides only then.
    // With one hit, that hit is returned whatever the preference.
    om::Object* material = helperObjectWithCode(system, QStringLiteral("MATERIAL"), code);
    om::Object* instance = helperObjectWithCode(system, QStringLiteral("SORTAMENTEX"), code);
    if (material && instance) return preferMaterial ? material : instance;
    return material ? material : instance;
}

bool IsCodeFree(om::System& system, const QString& code) {
    // Free means that neither a material nor a sortament instance has the code. An empty code is
    // free, and so is a blank one, since FindObjectByCode finds nothing for it.
    return code.isEmpty() || !FindObjectByCode(system, false, code);
}

// ---- sort keys ----

QString NumberSortKey(double x) {
    // Zero needs its own key: the general path would give it exponent 0, the key 10000000000000,
    // and sort it above 0.5, whose key is 09995000000000.
    if (x == 0) return QString(14, u'0');
    // d.ddddddddde±x: ten significant digits and the exponent; the exponent is shifted by 1000 so that it is
    // never negative and sorts as text.
    const QString text = QString::number(std::abs(x), 'e', 9);
    // For 12.5 the text is 1.250000000e+01: the exponent is 1 and the mantissa without its point
    // is 1250000000.
    const qsizetype e = text.indexOf(u'e');
    const int exponent = text.mid(e + 1).toInt();
    QString mantissa = text.left(e);
    mantissa.remove(u'.');
    // The exponent comes first and fills four places, so 12.5 gives 10011250000000. All keys of
    // positive numbers are 14 characters long, which lets them be compared as text.
    const QString key = QStringLiteral("%1").arg(exponent + 1000, 4, 10, QLatin1Char('0')) + mantissa;
    return x < 0 ? QStringLiteral("-") + key : key;
}

QString TextSortKey(const QString& text) {
    // Everything that is not a digit, comma or point becomes a separator, so only the numbers are
    // left as pieces: "M12x1,5" becomes "~12~1,5", split into 12 and 1,5. A minus sign is a
    // separator too, so no piece is negative.
    QString pieces = text;
    for (QChar& c : pieces)
        if (!c.isDigit() && c != u',' && c != u'.') c = u'~';
    QString key;
    for (QString piece : pieces.split(u'~', Qt::SkipEmptyParts)) {
        // Comma and point both serve as the decimal sign; the C locale below reads the point
        // whatever the user's settings.
        piece.replace(u',', u'.');
        bool ok = false;
        // A piece with two decimal signs, as in 1.2.3, is not a number and raises, with the signs
        // shown as commas in the message.
        const double number = piece.count(u'.') <= 1 ? QLocale::c().toDouble(piece, &ok) : 0.0;
        if (!ok) throw om::Error(QStringLiteral("'%1' is not a valid floating point value").arg(piece.replace(u'.', u',')));
        key += NumberSortKey(number);
    }
    // The text itself follows the number keys and decides between texts with equal numbers.
    // "M12x1,5" gives 10011200000000, 10001500000000 and then "M12x1,5".
    key += text;
    // The cut to 255 characters falls on the end, so the leading numbers are the last to be lost.
    return key.left(255);
}

// ---- the auxiliary property ----

TPropDef* GetHiddenPropDef(om::System& system) {
    // Looked up each time rather than kept: several object spaces may live in one process, each with its own.
    if (auto* found = ModelCast<TPropDef>(FindObjectByKey(system, QStringLiteral("PropDef"), QString::fromUtf16(kHiddenPropDefObjectID))))
        if (!found->isDeleted()) return found;
    // Reached when no definition has the id, or when the one found is deleted. The id is set at
    // once, so that the next call finds this definition instead of making another.
    auto* created = system.create<TPropDef>();
    created->setObjectID(QString::fromUtf16(kHiddenPropDefObjectID));
    // Name and code get the same translated text; later lookups go by the id, so the language does
    // not matter to them.
    const QString name = TranslateModelText(system, QStringLiteral("Вспомогательное"));
    created->setName(name);
    created->setCode(name);
    created->setPropType(2);
    return created;
}

TDesignationPattern* CreateAuxiliaryPattern(TPropHavingObject* owner) {
    om::System& system = owner->objectSystem();
    auto* pattern = system.create<TDesignationPattern>();
    pattern->setOwner(owner);
    TFieldDefList fields = pattern->fieldDef();
    // The field must already be there after the owner is set; none is added here, and a pattern
    // without fields is returned as it is.
    if (fields.Count() > 0) {
        TFieldDef* first = fields[0];
        first->setFieldType(5);
        // The first field is turned into one that shows the auxiliary property; its expression is
        // cleared below.
        first->setPropDef(GetHiddenPropDef(system));
        first->setAlignment(0);
        first->setExpression(QString());
    }
    return pattern;
}

TPropValue* CreateHiddenPropValue(TTypoSizeValue* typoSizeValue) {
    om::System& system = typoSizeValue->objectSystem();
    auto* value = system.create<TPropValue>();
    value->setPropDef(GetHiddenPropDef(system));
    value->setPropHavingObject(typoSizeValue);
    // The size's text is read once, at this call, so the size should already have its itemValue if
    // the hidden value is to carry it.
    value->setTextValue(typoSizeValue->itemValue());
    value->setFormatType(4);
    return value;
}

TTypoSizeValue* AddTypoSizeValue(TSortament* sortament, bool reportLength) {
    // The size is new and has no values yet, so the loop makes one per definition of the sortament
    // without searching first, unlike EnsureTypoSizeValues.
    auto* size = sortament->typoSizeValue().AddNew();
    for (TPropDef* propDef : sortament->propDef()) {
        auto* value = sortament->objectSystem().create<TPropValue>();
        value->setPropDef(propDef);
        value->setPropHavingObject(size);
        if (propDef->propType() == 0) value->setFormatType(1);
    }
    // The hidden value is added after the sortament's own, and before the designation is asked for
    // below.
    CreateHiddenPropValue(size);
    // The order of the test matters: with reportLength false, EnsureValidDesignation is not called
    // at all. A failure is only reported to the user; the new size stays and is returned.
    if (reportLength && !size->EnsureValidDesignation()) {
        PresentationServices& presentation = ModelServicesOf(*size).Presentation();
        presentation.ShowInformation(presentation.Translate(
            QStringLiteral("Не сформировано обозначение типоразмера.\nПревышена допустимая длина обозначения.")));
    }
    return size;
}

void EnsureTypoSizeValues(TTypoSizeValue* typoSizeValue) {
    TSortament* sortament = typoSizeValue->sortament();
    // The sortament says which values are needed; a size without one is left alone.
    if (!sortament) return;
    for (TPropDef* propDef : sortament->propDef()) {
        // Values already present without a context are kept, so calling this again adds nothing
        // for them. The missing ones are made from the definition's default record.
        if (FindPropValue(typoSizeValue, propDef, QString())) continue;
        TPropValueRec record;
        propDef->PrepareDefaultRecord(record);
        typoSizeValue->EnsurePropValue(propDef, nullptr, record);
    }
}

QImage GetBitMap(TPropHavingObject* object) {
    // The drawing belongs to the designation services; with no builder installed, and for a null
    // object, the picture is empty.
    return object ? ModelServicesOf(*object).Designations().DesignationBitmap(*object) : QImage();
}

void SetDesignationFont(TPropHavingObject* object, const QFont& font, const QColor& color) {
    // Font and colour share one text member, parted by the separator; color.name() writes the
    // colour as #rrggbb.
    if (object) object->Font = font.toString() + kDesignationFontColorSeparator + color.name();
}

QString EncodePrefixSuffix(const QString& prefix, const QString& suffix) {
    // Each part is trimmed and then cut to 255 characters. When both are empty the result is an
    // empty text and not two bare markers.
    const QString p = prefix.trimmed().left(255);
    const QString s = suffix.trimmed().left(255);
    if (p.isEmpty() && s.isEmpty()) return QString();
    // "A" and "B" give "Prefix:ASuffix:B". Both arguments go in one arg call, so a "%2" inside the
    // prefix is not taken for the place of the suffix.
    return QStringLiteral("Prefix:%1Suffix:%2").arg(p, s);
}

void DecodePrefixSuffix(const QString& text, int maxPrefix, int maxSuffix, QString& prefix, QString& suffix) {
    // Cleared first, so a text without both markers leaves two empty results and no old values.
    prefix.clear();
    suffix.clear();
    const qsizetype p = text.indexOf(u"Prefix:");
    // The search for the suffix starts behind the prefix marker, 7 characters long. In
    // "Prefix:ASuffix:B" p is 0 and s is 8, so the prefix is the 8 - 0 - 7 = 1 character from
    // position 7, and the suffix starts at 15.
    const qsizetype s = text.indexOf(u"Suffix:", p < 0 ? 0 : p + 7);
    if (p < 0 || s < 0) return;
    prefix = text.mid(p + 7, s - p - 7).left(std::min(255, maxPrefix));
    suffix = text.mid(s + 7, 255).left(maxSuffix);
}

// ---- protected identifiers ----

namespace {
std::set<QString>& helperProtectedIds() {
    // One set for the whole process, shared by all object spaces; ids are added and not taken out.
    // Being local, it exists as soon as anything asks for it, even while other statics are made.
    static std::set<QString> ids;
    return ids;
}
}  // namespace

void ProtectObjectID(const QString& objectId) { helperProtectedIds().insert(objectId); }

// An exact comparison with the ids given to ProtectObjectID; an id that was not registered counts
// as deletable here.
bool IsUndeletableObjectID(const QString& objectId) { return helperProtectedIds().count(objectId) > 0; }

// ---- property domains ----

TPropDefDomain* FindPropDefDomain(om::System& system, const QString& objectId) {
    return ModelCast<TPropDefDomain>(FindObjectByKey(system, QStringLiteral("PropDefDomain"), objectId));
}

TPropDefDomain* EnsurePropDefDomain(om::System& system, const QString& objectId, const QString& name) {
    // Found by id, so calling this again with the same id makes no second domain.
    TPropDefDomain* domain = FindPropDefDomain(system, objectId);
    if (!domain) {
        domain = system.create<TPropDefDomain>();
        domain->setObjectID(objectId);
    }
    // Set for a domain that was found as well, so the name passed here replaces the one it had.
    domain->setName(name);
    return domain;
}

// ---- assemblies of pairs ----

TExtApp* GetCoatingExtApp(om::System& system) {
    return ModelCast<TExtApp>(FindObjectByKey(system, QStringLiteral("ExtApp"), QString::fromUtf16(om::ocl::kCoatingExtAppId)));
}

TAssembly* FindOrCreateExtAppAssembly(TExtApp* extApp, TPropHavingObject* first, TPropHavingObject* second,
                                      bool create) {
    // A pair needs both objects; with one missing nothing is found and nothing is created.
    if (!first || !second) return nullptr;
    TAssembly* found = nullptr;
    for (TAssemblyMember* member : first->assemblyMember()) {
        TAssembly* assembly = member->assembly();
        // Only assemblies of this application count; a pair may have another assembly under
        // another one.
        if (!assembly || assembly->extApp() != extApp) continue;
        int refersToSecond = 0;
        for (TAssemblyMember* other : assembly->members())
            if (other->refPHO() == second) ++refersToSecond;
        // The same object twice needs an assembly that refers to it in two members.
        if (refersToSecond >= (first == second ? 2 : 1)) found = assembly;
    }
    if (found || !create) return found;
    om::System& system = first->objectSystem();
    auto* assembly = system.create<TAssembly>();
    assembly->setExtApp(extApp);
    // With first and second the same object, this makes two members that refer to it, just what
    // the search above asks for, so the next call finds this assembly.
    for (TPropHavingObject* partner : {first, second}) {
        auto* member = system.create<TAssemblyMember>();
        member->setAssembly(assembly);
        member->setRefPHO(partner);
    }
    return assembly;
}

namespace {
std::vector<TPropHavingObject*> helperChainWithParents(TPropHavingObject* object) {
    // The object itself comes first, then its parent groups from the nearest up; an object outside
    // the tree is a chain of one.
    std::vector<TPropHavingObject*> chain{object};
    auto* element = ModelCast<TAbsTreeElement>(object);
    for (TAbsTreeNode* parent = element ? element->partOf() : nullptr; parent; parent = parent->partOf())
        chain.push_back(parent);
    return chain;
}
}  // namespace

void CollectPairPropValues(TExtApp* extApp, TPropHavingObject* first, TPropHavingObject* second,
                           std::vector<TPropValue*>& list) {
    // Emptied before the null check, so that the caller is not left with the values of an earlier
    // pair.
    list.clear();
    if (!first || !second) return;
    const auto firstChain = helperChainWithParents(first);
    const auto secondChain = helperChainWithParents(second);
    // Every object of one chain is paired with every one of the other. For first in group G and
    // second in group H the order is first-second, first-H, G-second, G-H, so the values of the
    // pair itself lead the list.
    for (TPropHavingObject* a : firstChain)
        for (TPropHavingObject* b : secondChain) {
            // Passing false for create is essential: this is a reading routine and must not make
            // an assembly for each pair it tries.
            TAssembly* assembly = FindOrCreateExtAppAssembly(extApp, a, b, false);
            if (!assembly) continue;
            // 0 marks a value of the pair itself, 999 one that comes through a parent group on
            // either side.
            const qint32 tag = (a == first && b == second) ? 0 : 999;
            for (TPropValue* value : assembly->propValue()) {
                // The tag is written to the value object, not to the list entry, so collecting for
                // another pair may overwrite it; read it before collecting again.
                value->tag = tag;
                list.push_back(value);
            }
        }
}

TUserConfig* CurrentUserConfig(om::System& system) {
    // The first configuration marked current is taken, so the others are not examined further.
    for (om::Object* config : system.allInstances(*system.typeSystem().classInfo(u"UserConfig")))
        if (static_cast<TUserConfig*>(config)->isCurrent()) return static_cast<TUserConfig*>(config);
    // A configuration marked later makes what was derived without one stale.
    system.subscribeToExtent(*system.typeSystem().classInfo(u"UserConfig"));
    return nullptr;
}

// ---- windows ----

namespace {

// The rows of the update table and of the inform table, in the order a class is looked up.
const char16_t* const kUpdateWindowRows[] = {
    u"SortamentEx", u"Material", u"GOST_Proxy", u"Sortament", u"SortamentMember", u"Context", u"PropDef",
    u"AbsTreeNode", u"ClassificationLeaf", u"ClassificationNode", u"Coating", u"TypoSizeValue",
    u"CodificationObject", u"CompositePart", u"Supplier"};
const char16_t* const kInformWindowRows[] = {
    u"SortamentEx", u"Material", u"GOST_Proxy", u"Sortament", u"SortamentMember", u"Context", u"PropDef",
    u"AbsTreeNode", u"ClassificationLeaf", u"ClassificationNode", u"Coating", u"Supplier", u"GOST", u"PropValue",
    u"DesignationPattern", u"CodificationObject", u"CodificationGroup", u"CodificationAttribute",
    u"CodificationTable", u"CodificationTemplate", u"CodificationTemplateItem", u"SubObjectInTable",
    u"CompositePart"};

// The routine of the object's window; empty when the row has none.
std::function<bool(om::Object&, bool)> helperWindowOf(const om::Object& object, bool update) {
    // An empty routine means no window, either because no row fits the class or because the
    // presentation services offer none for it.
    const QString row = ObjectWindowRow(object, update);
    if (row.isEmpty()) return {};
    return ModelServicesOf(object).Presentation().ObjectWindow(object, row);
}

}  // namespace

QString ObjectWindowRow(const om::Object& object, bool update) {
    // The first row whose class the object belongs to wins, so the order of the rows matters to an
    // object that fits several. An empty name means that the table has no row for it.
    if (update) {
        for (const char16_t* row : kUpdateWindowRows)
            if (object.isA(row)) return QString::fromUtf16(row);
        return {};
    }
    for (const char16_t* row : kInformWindowRows)
        if (object.isA(row)) return QString::fromUtf16(row);
    return {};
}

bool HasObjectWindow(const om::Object* object, bool update) {
    // Only asks whether a routine exists; the window is not opened.
    return object && helperWindowOf(*object, update);
}

bool EditObjectByClass(om::Object* object) {
    if (!object) return false;
    // A copy: the window may register or take away windows while it runs.
    const auto open = helperWindowOf(*object, true);
    // No window reads to the caller as "not changed".
    if (!open) return false;
    // An object another program deleted is told now, not when the user has edited it and pressed OK.
    if (!object->isNew()) ModelServicesOf(*object).Lookups().ExpectStored(*object);
    // The object may have been edited even if the result of this function is false, because of the
    // classes listed below.
    const bool changed = open(*object, true);
    // These windows edit in place and report no change to the caller.
    for (const char16_t* cls : {u"TypoSizeValue", u"CodificationObject", u"CompositePart"})
        if (object->isA(cls)) return false;
    return changed;
}

void InformObjectByClass(om::Object* object) {
    // The object must be a TBusinessClassesRoot, as the cast is used at once. The classes named
    // here may show their window even when CanRunInform refuses.
    if (!object || !(ModelCast<TBusinessClassesRoot>(object)->CanRunInform() || object->isA(u"GOST") ||
                     object->isA(u"CodificationRootObject") || object->isA(u"SubObjectInTable") ||
                     object->isA(u"ClassificationLeaf") || object->isA(u"ClassificationNode")))
        return;
    const auto open = helperWindowOf(*object, false);
    // false opens the window for information; its result is of no interest, since nothing is
    // reported back.
    if (open) open(*object, false);
}

// ---- follow-ups ----

void PrepareDeleteHook(om::Object& object) {
    // The first matching branch alone is taken, so the order of the tests is part of the rule.
    // Work for other objects is queued for the next save, while dependent assemblies and
    // applications are deleted at once.
    if (auto* value = ModelCast<TPropValue>(&object)) {
        // Losing a property value can change the name of the sortament instance that holds it, so
        // the owner is queued, not the value.
        if (auto* owner = ModelCast<TSortamentEx>(value->propHavingObject())) helperQueue(TFollowUpList::Rename, owner);
    } else if (object.isA(u"GOST_Mat") || object.isA(u"GOST_SORT") || object.isA(u"Shape")) {
        helperQueue(TFollowUpList::Rename, &object);
    } else if (auto* material = ModelCast<TMaterial>(&object)) {
        // The assemblies go first, while the material's member list can still lead to them.
        helperDeleteDerivedAssemblies(material);
        // Both sides are queued: the composites that contain this material, and the material
        // itself if it is a composite with members.
        for (TMaterial* owner : material->compositeOwners()) helperQueue(TFollowUpList::Composites, owner);
        if (material->compositeMembers().Count() > 0) helperQueue(TFollowUpList::Composites, material);
        // Like groups, instances and definitions, a material takes back what its categories gave.
        helperReleaseCategories(object);
    } else if (auto* group = ModelCast<TMaterialGroup>(&object)) {
        helperDeleteDerivedAssemblies(group);
        helperReleaseCategories(object);
    } else if (object.isA(u"SortamentEx")) {
        helperReleaseCategories(object);
    } else if (auto* propGroup = ModelCast<TPropDefGroup>(&object)) {
        // The application belonging to the group goes with it, unless it is already deleted.
        if (TExtApp* app = propGroup->extApp(); app && !app->isDeleted()) app->deleteObject();
    } else if (auto* propDef = ModelCast<TPropDef>(&object)) {
        helperReleaseCategories(object);
        // A copy of the list, because deleting an application may take it out of the definition's
        // own list during the loop.
        std::vector<om::Object*> apps = propDef->extApp().list().items();
        for (om::Object* app : apps)
            if (!app->isDeleted()) app->deleteObject();
    } else if (auto* item = ModelCast<TPropDefEnumItem>(&object)) {
        // A typo-size's designation may show the item, so the sizes that use it are queued; values
        // held by other objects are passed over.
        for (TPropValue* value : item->propValue())
            if (auto* size = ModelCast<TTypoSizeValue>(value->propHavingObject()))
                helperQueue(TFollowUpList::Designation, size);
    } else if (auto* field = ModelCast<TFieldDef>(&object)) {
        // A field matters for names when its pattern belongs to a GOST_TU document; the document
        // is queued, unless the pattern is itself deleted.
        TDesignationPattern* pattern = field->designationPattern();
        if (pattern && !pattern->isDeleted() && pattern->owner() && pattern->owner()->isA(u"GOST_TU"))
            helperQueue(TFollowUpList::Rename, pattern->owner());
    } else if (auto* config = ModelCast<TUserConfig>(&object)) {
        // Looked up, not read through selRoot: reading that member would create the root being deleted.
        if (om::Object* root = FindObjectByObjectID(object.objectSystem(), QStringLiteral("SelRoot"), config->ID()))
            if (!root->isDeleted()) root->deleteObject();
    }
}

namespace {

// Whether a model name is the literal, ignoring case.
template <size_t N> bool sameName(const QString& name, const char16_t (&literal)[N]) {
    // N counts the literal's closing zero, so the length is N - 1: 6 for u"partOf", whose N is 7.
    constexpr qsizetype size = qsizetype(N) - 1;
    return name.size() == size && name.compare(QStringView(literal, size), Qt::CaseInsensitive) == 0;
}

}  // namespace

void MemberChangedHook(om::Object& object, const om::MemberInfo& member) {
    // Every change of every object comes here: the member's name is looked at before the object's class, and the
    // class by a walk up its own chain rather than a lookup of the name in the type system.
    // Names of another length are not compared (nearly every name here), and the names' lengths are the literals'.
    const auto newTarget = [&] { return member.isRole() && !member.isMulti() ? object.get(member.index).toObject() : nullptr; };
    const auto is = [&]<size_t N>(const char16_t (&name)[N]) { return sameName(member.name, name); };
    // Compares class names from the object's own class upward, so an object of a subclass counts
    // as one of the named class.
    const auto kindOf = [&]<size_t N>(const char16_t (&name)[N]) {
        for (const om::ClassInfo* c = &object.classInfo(); c; c = c->superclass)
            if (sameName(c->name, name)) return true;
        return false;
    };
    if (is(u"partOf") && kindOf(u"AbsTreeElement")) {
        // The new parent is queued, not the object that moved. When the object was taken out of
        // its group the target is null and helperQueue drops it.
        helperQueue(TFollowUpList::Applicability, newTarget());
        if (kindOf(u"MaterialGroup")) helperQueue(TFollowUpList::Composites, &object);
    }
    // For these roles too it is the new target that is queued: the document, shape, material or
    // sortament now referred to. The old target is not known at this point.
    if ((is(u"gost_Mat") && kindOf(u"Material")) ||
        ((is(u"gost_SORT") || is(u"shape") || is(u"processing")) && kindOf(u"Sortament")) ||
        ((is(u"gost_TU") || is(u"material") || is(u"sortament")) && kindOf(u"SortamentMaterial")))
        helperQueue(TFollowUpList::Applicability, newTarget());
    // Any changed member of an enumeration item counts, whatever its name, since designations and
    // instance names may both contain the item.
    if (kindOf(u"PropDefEnumItem")) {
        helperQueue(TFollowUpList::Designation, &object);
        helperQueue(TFollowUpList::Rename, &object);
    }
}

}  // namespace materials
