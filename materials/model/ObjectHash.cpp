// Checksums of business objects, by the fixed rule of each class.

#include "materials/model/ObjectHash.h"

#include "materials/model/ModelCast.h"
#include "materials/model/ModelServices.h"

#include <unordered_map>

namespace materials {

// The conversion belongs to the presentation services, so a checksum made from this text depends
// on the converter installed there. Without a description the text is a null string.
QString DescriptionPlainText(TDescription* description) {
    if (!description) return QString();
    const QByteArray text = description->strings();
    return ModelServicesOf(*description).Presentation().RichTextToPlainText(text);
}

// No object adds no bytes, so an absent link leaves the stream as it was. An object that is not a
// TIDAbleObject has to be a TBusinessClassesRoot, because that cast is not checked.
void WriteObjectID(om::Object* object, TDataStream& stream) {
    if (!object) return;
    // An identified object's key is its objectID; the others derive theirs.
    if (auto* identified = ModelCast<TIDAbleObject>(object)) stream.WriteString(identified->objectID());
    else stream.WriteString(static_cast<TBusinessClassesRoot*>(object)->derivedObjectID());
}

namespace {

// A proxy has its description on the gost it points to, and none while that link is empty. Other
// objects must derive from TBusinessClassesRoot, as the cast is unchecked.
TDescription* hashDescriptionOf(om::Object* object) {
    if (auto* proxy = ModelCast<TGOST_Proxy>(object)) return proxy->gost() ? proxy->gost()->description() : nullptr;
    return static_cast<TBusinessClassesRoot*>(object)->description();
}

// A number that tells codification tables apart while the object space is open.
qint32 hashTableIdentity(om::Object* table) {
    // Keeping the low 31 bits makes the number fit qint32 without a sign: a serial of 0x80000005
    // gives 5. No table gives 0.
    return table ? qint32(table->serial() & 0x7FFFFFFF) : 0;
}

// The type goes in first and decides what follows, so equal texts under different types give
// different bytes. Both a field hashed by itself and the fields of a designation pattern pass
// through here, so a change alters both checksums.
void hashFieldDef(TFieldDef* field, TDataStream& s) {
    const qint32 type = field->fieldType();
    s.WriteInteger(type);
    s.WriteString(field->location());
    switch (type) {
    case 0:
    case 2:
    // Trimming keeps blanks around the expression from counting as an edit.
    case 3: s.WriteString(field->expression().trimmed()); break;
    case 1:
        WriteObjectID(field->measurementUnit(), s);
        WriteObjectID(field->propDef(), s);
        break;
    case 5: s.WriteString(QStringLiteral("HiddenPropDef")); break;
    default: break;
    }
    // For type 4 the prefix and options stay out, so editing them does not change the checksum.
    if (type != 4) {
        s.WriteString(field->prefix());
        s.WriteInteger(field->options());
    }
}

// Shared by a part hashed alone and by a whole composite, so both write a part in the same form.
void hashCompositePart(TCompositePart* part, TDataStream& s) {
    s.WriteString(part->format());
    s.WriteString(part->derivedMUnitDesignation());
}

// The ends are of various classes, so the identifier is read by member name. A missing end is
// still written, as an empty string, unlike in WriteObjectID.
void hashLinkEnd(om::Object* end, TDataStream& s) {
    s.WriteString(end ? end->get(u"objectID").toString() : QString());
}

// The rows from PropValue to Assembly: the first that fits is written, and no other.
void hashClassRow(om::Object* object, TDataStream& s) {
    // The numbers written are the stored ones in basic units, so showing a value in another unit
    // leaves its checksum alone. A type 2 value from 5 to 10 writes 2, 5, 10 and then the common
    // members below.
    if (auto* value = ModelCast<TPropValue>(object)) {
        const qint32 type = value->formatType();
        s.WriteInteger(type);
        switch (type) {
        case 1:
        case 6: s.WriteFloat(value->bu_Origin()); break;
        case 2:
            s.WriteFloat(value->bu_Min());
            s.WriteFloat(value->bu_Max());
            break;
        case 3:
            // Min and max are absolute numbers here, not deviations, so a new tolerance shows up
            // even when the origin stays.
            s.WriteFloat(value->bu_Origin());
            s.WriteFloat(value->bu_Min());
            s.WriteFloat(value->bu_Max());
            break;
        case 4:
        case 8: s.WriteString(value->textValue()); break;
        case 5:
            // Code and text of the item are written rather than its identity, so renaming the
            // chosen item changes the checksum of the values using it.
            if (TPropDefEnumItem* item = value->enumItem()) {
                s.WriteString(item->code());
                s.WriteString(item->itemValue());
            }
            break;
        case 7:
            // The canonical text has its codes sorted, so the order of items inside one set does
            // not matter, while the order of the sub-values does.
            for (TPropSubValue* sub : value->propSubValue()) s.WriteString(sub->canonical());
            break;
        default: break;
        }
        s.WriteString(value->suffix());
        s.WriteString(value->prefix());
        WriteObjectID(value->context(), s);
    } else if (auto* field = ModelCast<TFieldDef>(object)) {
        hashFieldDef(field, s);
    } else if (auto* item = ModelCast<TPropDefEnumItem>(object)) {
        s.WriteInt64(GetDescriptionHash(item));
        s.WriteString(item->itemValue());
        s.WriteString(item->code());
    } else if (auto* description = ModelCast<TDescription>(object)) {
        s.WriteString(DescriptionPlainText(description));
    } else if (auto* pattern = ModelCast<TDesignationPattern>(object)) {
        // The sequences are read in this fixed order and the fields of each in list order, so the
        // layout of the pattern is part of its checksum.
        for (const char16_t* sequence : {u"leftSequence", u"topSequence", u"bottomSequence", u"rightSequence"})
            for (om::Object* f : pattern->list(sequence)) hashFieldDef(static_cast<TFieldDef*>(f), s);
        s.WriteBoolean(pattern->deleteLeadingPrefix());
        s.WriteBoolean(pattern->hideEmptySizes());
    } else if (auto* size = ModelCast<TTypoSizeValue>(object)) {
        // A size is represented by the checksum text of its sortament's designation pattern; a
        // missing sortament or pattern gives an empty string.
        TSortament* sortament = size->sortament();
        TDesignationPattern* p = sortament ? sortament->designationPattern() : nullptr;
        s.WriteString(p ? p->derivedHash() : QString());
    } else if (auto* key = ModelCast<TConfigKey>(object)) {
        for (TConfigKey* part : key->parts()) {
            s.WriteString(part->id());
            s.WriteString(part->data());
        }
    } else if (auto* codeTemplate = ModelCast<TCodificationTemplate>(object)) {
        s.WriteInt64(GetDescriptionHash(codeTemplate));
        // The table identity holds only while the object space is open, and that limit passes on
        // to the template's checksum: it is not one to store and compare later.
        for (TCodificationTemplateItem* item : codeTemplate->itemsOrdered()) {
            s.WriteInteger(item->topic());
            s.WriteInteger(hashTableIdentity(item->codificationTable()));
        }
    } else if (auto* part = ModelCast<TCompositePart>(object)) {
        hashCompositePart(part, s);
    } else if (auto* composite = ModelCast<TComposite>(object)) {
        for (TCompositePart* p : composite->parts()) hashCompositePart(p, s);
    } else if (auto* substitution = ModelCast<TSubstitution>(object)) {
        // The two ends are written in a fixed order, so a substitution with its ends exchanged has
        // another checksum.
        hashLinkEnd(substitution->substitutedby(), s);
        hashLinkEnd(substitution->substitutes(), s);
    } else if (auto* supplierMaterial = ModelCast<TSupplierMaterial>(object)) {
        s.WriteInt64(GetDescriptionHash(supplierMaterial));
        hashLinkEnd(supplierMaterial->supplier(), s);
        hashLinkEnd(supplierMaterial->material(), s);
    } else if (auto* supplierInstance = ModelCast<TSupplierSortamentEx>(object)) {
        s.WriteInt64(GetDescriptionHash(supplierInstance));
        hashLinkEnd(supplierInstance->supplier(), s);
        hashLinkEnd(supplierInstance->sortamentEx(), s);
    } else if (auto* sortamentProp = ModelCast<TSortamentPropDef>(object)) {
        hashLinkEnd(sortamentProp->sortament(), s);
        hashLinkEnd(sortamentProp->propDef(), s);
        s.WriteInteger(sortamentProp->options());
    } else if (auto* sizeLink = ModelCast<TSortamentMaterialTypoSizeValue>(object)) {
        // Both ends go in by database id, with 0 for a missing end.
        s.WriteInteger(sizeLink->typoSizeValue() ? sizeLink->typoSizeValue()->boldID() : 0);
        s.WriteInteger(sizeLink->sortamentMaterial() ? sizeLink->sortamentMaterial()->boldID() : 0);
    } else if (auto* assembly = ModelCast<TAssembly>(object)) {
        s.WriteString(assembly->derivedObjectID());
        s.WriteInteger(assembly->abilityArea());
    }
}

}  // namespace

// The parts below do not exclude one another: an object writes its dummy members, then its one
// class row, then its name, then its material members, as far as each fits. Their order is part of
// the result, so moving a step changes the checksums.
std::int64_t GetObjectHash(om::Object* object, TDataStream* stream) {
    TDataStream own;
    TDataStream& s = stream ? *stream : own;
    if (!object) return s.GetCheckSum();
    if (auto* dummy = ModelCast<TCustomDummy>(object)) {
        s.WriteString(dummy->name());
        s.WriteString(dummy->value());
        WriteObjectID(dummy->refObject(), s);
        // The two flags exist only on the derived TDummy; other custom dummies stop at the
        // referenced object.
        if (auto* checked = ModelCast<TDummy>(object)) {
            s.WriteBoolean(checked->checked());
            s.WriteBoolean(checked->visible());
        }
    }
    hashClassRow(object, s);
    if (auto* named = ModelCast<TNameAbleObject>(object)) s.WriteString(named->name());
    if (auto* material = ModelCast<TMaterial>(object)) {
        s.WriteInt64(GetDescriptionHash(material));
        s.WriteString(material->code());
        s.WriteInteger(material->ability());
        WriteObjectID(material->gost_Mat(), s);
    }
    return s.GetCheckSum();
}

std::int64_t GetObjectListHash(const std::vector<om::Object*>& objects, TDataStream* stream) {
    TDataStream own;
    TDataStream& s = stream ? *stream : own;
    // Each object is hashed in a stream of its own and only its number goes into this one. A null
    // entry therefore still adds 8 bytes, and a list with one null differs from an empty list.
    for (om::Object* object : objects) s.WriteInt64(GetObjectHash(object));
    return s.GetCheckSum();
}

std::int64_t GetDescriptionHash(om::Object* object) {
    if (!object) return 0;
    TDescription* description = hashDescriptionOf(object);
    if (!description) return 0;
    // A separate stream makes the result depend on the description alone, whatever the caller has
    // already written to its own.
    TDataStream s;
    s.WriteString(DescriptionPlainText(description));
    return s.GetCheckSum();
}

}  // namespace materials
