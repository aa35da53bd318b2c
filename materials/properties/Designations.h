#pragma once
// Designations built from designation patterns: the text of one field, of a field sequence and of a whole
// designation in its four modes, the sort key of sortament instances, the schema text of a pattern and the
// captions of fields.
//
// A pattern is a chain of field definitions: a left sequence, an optional fraction (a top sequence over a bottom
// sequence) and a right sequence. The object a pattern designates reaches it through its derived `dp`: a sortament
// instance the pattern of its TU document, a typo-size value that of its sortament, a coating assignment member
// that of its coating.
//
//   QString plain = BuildDesignation(typoSize, dmPlain);      // stored designations
//   QString marked = BuildDesignation(instance, dmExchange);  // automation answers: "#(font)code~", "$dT;B$"
//
// Field expressions run through the interpreter of the object's system (om::ocl::InterpreterOf); outside values
// reach them as expression variables. Every user-visible text passes through TranslateDesignationText.

#include "materials/model/BusinessModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace materials {

// Modes of a designation text.
enum TDesignationMode : int {
    dmExchange = 0,  // special symbols as "#(font)code~", the fraction as "$d" top ";" bottom "$"
    dmPlain = 1,     // plain text: stored designations and names
    dmSortKey = 2,   // blocks of 12 characters, an empty field as 12 characters of code 255
    dmMeasure = 3,   // for measuring a drawing: a special symbol as "Wg"
};

// Designations of 256 characters or more are replaced by this text (translated).
inline constexpr int kMaxDesignationLength = 255;
QString DesignationNotFormedText();
// The text of the auxiliary property and of a pattern that was never set up (translated).
QString AuxiliaryPropertyText();
QString PatternNotSetUpText();
// Whether a stored designation names its object: false for an empty one and for the texts that stand in for one
// that could not be formed (too long, a pattern never set up), as written or translated. Such a text is a message,
// never a designation to store.
bool DesignationFormed(const QString& designation);

// A text of this engine translated under "Designations".
QString TranslateDesignationText(const QString& text);
// Prepares the texts of the engine for an object space that just became active (its translations are taken once).
void InitDesignationTexts();

QString GetFieldText(om::Object* object, TFieldDef* field, int mode);
QString GetSequenceText(om::Object* object, const std::vector<TFieldDef*>& fields, int mode);
// The designation of a property-having object by its pattern (`dp`); empty without one.
QString BuildDesignation(om::Object* object, int mode);

// While one lives, BuildDesignation reads each pattern's fields once and keeps what it read: for a run over many
// objects of patterns that do not change meanwhile (the builder's rebuild, a grid being painted).
class TDesignationPlanScope {
public:
    TDesignationPlanScope();
    ~TDesignationPlanScope();
    TDesignationPlanScope(const TDesignationPlanScope&) = delete;
    TDesignationPlanScope& operator=(const TDesignationPlanScope&) = delete;
};

// The sort key of a sortament instance (stored as its derivedOrder).
QString GetSortamentExOrderKey(TSortamentEx* instance);

// The schema text of a pattern ("<>" for property fields, the expression of other fields).
QString GetDesignationSchema(TDesignationPattern* pattern);
QString GetFieldListSchemaText(const std::vector<TFieldDef*>& fields);
QString GetFieldDefSchemaText(TFieldDef* field);

// The attribute kind of a field (1-8 by its expression, -1 for none and for report-template patterns), its
// captions and its picture in the program's image list.
int GetFieldDefAttributeKind(TFieldDef* field);
QString GetFieldDefShortName(TFieldDef* field);
QString GetFieldDefFullName(TFieldDef* field);
int GetFieldDefImageIndex(TFieldDef* field);

// The four field sequences of a pattern (the derived lists of the model).
std::vector<TFieldDef*> LeftSequence(TDesignationPattern* pattern);
std::vector<TFieldDef*> TopSequence(TDesignationPattern* pattern);
std::vector<TFieldDef*> BottomSequence(TDesignationPattern* pattern);
std::vector<TFieldDef*> RightSequence(TDesignationPattern* pattern);
// The pattern that designates the object (`dp`); none for objects without one.
TDesignationPattern* DesignationPatternOf(om::Object* object);

}  // namespace materials
