#pragma once
// The codifier's decisions over the codification classes of the business model: how an object's code is composed
// from its template, when it is complete, the completeness states with their texts, the propagation of typo-size
// codes to the coded sortament instances, the three codification topics, the lookup of a group by a code, and the
// typo-size codes of sortaments (their width and duplicate checks, their creation).
//
//   EnsureCodificationTopics(system);                       // at every activation of the model
//   QString code = ComposeCodificationCode(object, ".");    // "01.3K.12"
//   QString error = CheckTypoSizeCode(size, "12");          // empty: the code may be stored
//   SetTypoSizeCode(size, "12");                            // creates what is missing, links the instances

#include "materials/model/BusinessModel.h"

#include <QColor>
#include <QString>

#include <set>

namespace materials {

// The codification topics: the material, profile and typo-size segments of a code.
enum TCodificationTopicKind : int { ctMaterial = 0, ctProfile = 1, ctTypoSize = 2 };

// The completeness states (indices of the completeness table).
enum TCodificationState : int {
    csComplete = 0,
    csTemplateNotForObject = 1,   // the template covers none of the object's mandatory topics
    csTemplateNotConforming = 2,  // the template's topics differ from the object's
    csMandatoryCodeMissing = 3,
    csNoTemplate = 4,
};

// One row of the completeness table: whether its text is drawn red, its picture in the codification images (-1:
// none) and its text (untranslated; CodificationStateText translates it).
struct TCodificationIncompleteRec {
    bool Red;
    int ImageIndex;
    const char16_t* Text;
};
const TCodificationIncompleteRec& CodificationIncompleteRec(int state);
// The state's text translated in the localizer section "CodificationGlossary".
QString CodificationStateText(int state);
// The colour of a state's text: red, or the given window text colour.
QColor CodificationStateColor(int state, const QColor& windowText);

// The localizer sections of the codifier's texts.
inline constexpr const char* kCodificationSection = "Codification";
inline constexpr const char* kCodificationGlossarySection = "CodificationGlossary";
// A text of the "Codification" group ("Дубликаты кода недопустимы!", ...) translated.
QString CodificationText(const char16_t* text);
// A text of the "CodificationGlossary" section translated.
QString CodificationGlossaryText(const char16_t* text);

// The template that codes an object: that of its group or of the nearest group above it that has one.
TCodificationTemplate* CodificationTemplateOf(TCodificationObject* object);
// The template's items in their order (num ascending).
std::vector<TCodificationTemplateItem*> OrderedTemplateItems(TCodificationTemplate* codeTemplate);
// The object's link that fills the template item; none when the item has no code for the object yet.
TCodificationObjectCode* CodificationLinkOf(TCodificationObject* object, TCodificationTemplateItem* item);

// The code of an object without its group's code: the segments of the template's items that apply to the coded
// object, joined by the delimiter; a segment without a code is "?" to the width of its table (the typo-size segment:
// of the instance's sortament). No template: empty.
QString ComposeCodificationCode(TCodificationObject* object, const QString& delimiter);
// Whether an item of one of the coded object's mandatory topics has no code for it (no template: false).
bool CodificationObjectHasNilMandatoryCode(TCodificationObject* object);
// The object's state: no template 4, template not for the object 1, a mandatory code missing 3, else 0.
int GetCodificationState(TCodificationObject* object);
// Whether a template suits an object: 1 when it covers none of the object's mandatory topics, 2 when its topics
// differ from the object's, else 0.
int GetTemplateConformity(TNameAbleObject* object, TCodificationTemplate* codeTemplate);

// Makes the code the object's code for the template item: the link of another code for the item is replaced.
TCodificationObjectCode* AttachCodificationCode(TCodificationObject* object, TCodificationTemplateItem* item,
                                                TCodificationCode* code);

// Attaches typo-size codes to codification objects: kind 0 every coded sortament instance of the catalog whose
// template has a typo-size item it has no code for (the element is ignored), kind 1 the coded instances of the
// typo-size value given, kind 2 the coded instances of the template of the new typo-size template item given.
// Only instances whose typo-size value has a code are linked.
enum TLinkTypoSizeKind : int { ltkWholeCatalog = 0, ltkTypoSizeValue = 1, ltkTemplateItem = 2 };
void LinkTypoSizeCodes(om::System& system, int kind, om::Object* element);

// The three topics ("Материал", "Профиль", "Типоразмер"), created when missing, their names and whether they take
// attributes set.
void EnsureCodificationTopics(om::System& system);
TCodificationTopic* FindCodificationTopic(om::System& system, int topic);

// The deepest group whose code path starts the code: each level's segment is as long as the codes of the level's
// groups (those of one level share a width). None when the first level does not match; text left over is ignored.
TCodificationGroup* FindCodificationGroupByCode(om::System& system, const QString& code);

// The sub-object's entry in a table (made when asked to and missing; none otherwise).
TSubObjectInTable* SubObjectEntry(TCodificationTable* table, TPropHavingObject* subObject, bool create);
// A new code of the sub-object's entry for an attribute value (the value joins the entry's values).
TCodificationCode* AddCodificationCode(TSubObjectInTable* entry, TCodificationAttributeItem* value, const QString& code);

// ---- typo-size codes ----

// The typo-size topic's first attribute, and that attribute's first value: the ones every sortament's typo-size
// table codes with. Created when missing (the attribute and a value named "Типоразмер", status 1), as the database
// update does, so that the first typo-size code of a catalog can be made.
TCodificationAttribute* EnsureTypoSizeAttribute(om::System& system);
// The sortament's own typo-size code table; a sortament without one gets one (width 2, status 1).
TCodificationTable* EnsureTypoSizeCodeTable(TSortament* sortament);
// The code of a typo-size value in its sortament's table; empty without one.
QString TypoSizeCodeOf(TTypoSizeValue* size);
// The refusal of a code for a typo-size value (translated); empty when it may be stored. A non-empty code must be
// as wide as the sortament's codes and not be the code of another typo-size of the sortament.
QString CheckTypoSizeCode(TTypoSizeValue* size, const QString& code);
// Stores a checked, non-empty code: a value without a code first gets one in its sortament's table, which every
// coded instance of the typo-size then takes. Answers the code object.
TCodificationCode* SetTypoSizeCode(TTypoSizeValue* size, const QString& code);

// The objects of a class and its subclasses, those still in the database read first.
std::vector<om::Object*> AllObjectsOf(om::System& system, QStringView className);

}  // namespace materials
