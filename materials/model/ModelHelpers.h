#pragma once
// Routines that the model classes, the windows and the automation requests share: property-value lookups, sort
// keys of numbers and designations, the fingerprint and duplicates of sortament instances, association link
// objects, codes, the auxiliary property of typo-sizes, protected identifiers and the follow-ups of deletions and
// changes.

#include "materials/model/BusinessModel.h"

#include <QColor>
#include <QFont>
#include <QImage>

#include <functional>
#include <vector>

namespace materials {

// ---- property values ----
// The object's value of the property definition in the context with that objectID (no context when the id is
// empty), among the values it sees (its own and, for tree elements, those it inherits); none when there is none.
TPropValue* FindPropValue(om::Object* object, TPropDef* propDef, const QString& contextId);
TPropValue* FindPropValueByContext(om::Object* object, TPropDef* propDef, TContext* context);
// The same; `inherited` tells whether the value found belongs to another object than the one asked.
TPropValue* FindPropValueEx(om::Object* object, TPropDef* propDef, const QString& contextId, bool& inherited);
TPropValue* FindPropValueInContext(om::Object* object, TPropDef* propDef, TContext* context, bool& inherited);

// ---- sortament instances ----
// The fingerprint of a sortament instance: 16 hexadecimal digits of the CRC-64 over its sortament's and
// material's objectID, its typo-size text and the fingerprints of its designation property values.
QString SortamentExDerivedHash(TSortamentEx* instance);
// Another instance of the same sortament material with the same fingerprint; none when there is none.
TSortamentEx* FindDuplicateSortamentEx(TSortamentEx* instance);

// ---- association link objects (none when the partner is not linked) ----
TSortamentMaterial* FindSortamentMaterial(TSortament* sortament, TMaterial* material);
TSubstitution* FindSubstitution(TMaterial* material, TMaterial* substitute);
TSupplierMaterial* FindSupplierMaterial(TMaterial* material, TSupplier* supplier);
TSupplierSortamentEx* FindSupplierSortamentEx(TSortamentEx* instance, TSupplier* supplier);

// ---- codes ----
// The material or sortament instance with that code; none for an empty code. With both present the material
// wins when preferMaterial is set, else the instance.
om::Object* FindObjectByCode(om::System& system, bool preferMaterial, const QString& code);
bool IsCodeFree(om::System& system, const QString& code);
// The object that a text key names (ObjectLookupServices::findObjectByKey, else the objects in memory). A key "M..." or
// "P..." whose rest is no decimal number raises EMaterialsError with the conversion error.
om::Object* FindObjectByKey(om::System& system, const QString& className, const QString& key);
// The object of the class whose objectID is `objectId`, whatever its first letter ("SelRoot.allInstances->
// select(objectID=...)->first"); none when there is none.
om::Object* FindObjectByObjectID(om::System& system, const QString& className, const QString& objectId);

// ---- sort keys ----
// A fixed-width key of 14 digits (four of exponent + 1000, ten of mantissa) that sorts non-negative numbers in
// numeric order; "-" in front for negative numbers; fourteen "0" for 0.
QString NumberSortKey(double x);
// The number keys of every number in the text, then the text, cut to 255 characters. A number part that does
// not read as a number (1.2.3) raises an error.
QString TextSortKey(const QString& text);

// ---- typo-sizes and the auxiliary property ----
inline constexpr char16_t kHiddenPropDefObjectID[] = u"HiddenPropDefObjectID";
// The auxiliary text property ("Вспомогательное") of the object system, created when missing.
TPropDef* GetHiddenPropDef(om::System& system);
// A new designation pattern of the owner (a sortament) whose first field shows the auxiliary property.
TDesignationPattern* CreateAuxiliaryPattern(TPropHavingObject* owner);
// A text value of the auxiliary property owned by the typo-size value, holding its current itemValue.
TPropValue* CreateHiddenPropValue(TTypoSizeValue* typoSizeValue);
// A new typo-size of the sortament with a value for every property definition of the sortament.
TTypoSizeValue* AddTypoSizeValue(TSortament* sortament, bool reportLength);
// Gives the typo-size a value (from the definition's default record) for every property of its sortament that
// it has no value of yet.
void EnsureTypoSizeValues(TTypoSizeValue* typoSizeValue);

// Prefix and suffix of a size value kept in its text: "Prefix:<p>Suffix:<s>", empty when both are empty.
QString EncodePrefixSuffix(const QString& prefix, const QString& suffix);
void DecodePrefixSuffix(const QString& text, int maxPrefix, int maxSuffix, QString& prefix, QString& suffix);

// The picture of a property-having object's designation, drawn with its Font and BackGround (the designation
// drawing's service); an empty picture while none is installed. The caller owns it.
QImage GetBitMap(TPropHavingObject* object);
// The drawing settings of a property-having object, which its Font field holds: the font, then the text colour
// after kDesignationFontColorSeparator.
inline constexpr QChar kDesignationFontColorSeparator = u'|';
void SetDesignationFont(TPropHavingObject* object, const QFont& font, const QColor& color);

// ---- designation fields ----
// The kind of object name a field of fieldType 0 shows, read from its expression (1 material name ... 8 shape
// name); 255 for any other expression and for every field of a report template's pattern.
qint32 FieldDefAttributeType(TFieldDef* field);
// A special-symbol expression "font:code": the font name before the first ":" and the code after it; a code that
// is not a number from 0 to 255 gives 63 ("?").
void ParseSpecialSymbolExpression(const QString& expression, QString& fontName, quint8& code);
// The captions of a field in the pattern editor, through the given translation; the full name of a property field
// also names the property's group.
QString FieldDefShortName(TFieldDef* field, const std::function<QString(const QString&)>& translate);
QString FieldDefFullName(TFieldDef* field, const std::function<QString(const QString&)>& translate);

// Gives the fields of the left, top, bottom and right sequences, in that order, one running number from 0 as
// their numb and nativeNumb.
void RenumberDesignationFields(TDesignationPattern* pattern);

// ---- sortament instances ----
// The longest stored name of a sortament instance; a longer derived name is compared and written in its first
// characters.
inline constexpr int kSortamentExNameLength = 255;
// The derived name of an instance as it is stored: cut to kSortamentExNameLength characters.
QString SortamentExStoredName(const QString& derivedName);

// ---- protected identifiers ----
void ProtectObjectID(const QString& objectId);
bool IsUndeletableObjectID(const QString& objectId);

// ---- property domains ----
TPropDefDomain* FindPropDefDomain(om::System& system, const QString& objectId);
TPropDefDomain* EnsurePropDefDomain(om::System& system, const QString& objectId, const QString& name);

// ---- assemblies of pairs ----
// The coatings application of the object system (its fixed identifier); none when the catalog has none.
TExtApp* GetCoatingExtApp(om::System& system);
TAssembly* FindOrCreateExtAppAssembly(TExtApp* extApp, TPropHavingObject* first, TPropHavingObject* second,
                                      bool create);
// The values of the pair's assemblies and of their parents' assemblies; a value's tag is 0 for the pair itself
// and 999 for a pair with a parent.
void CollectPairPropValues(TExtApp* extApp, TPropHavingObject* first, TPropHavingObject* second,
                           std::vector<TPropValue*>& list);

// The configuration of the user running the program (the one marked isCurrent); none before one is set.
TUserConfig* CurrentUserConfig(om::System& system);

// ---- windows ----
// The window of an object is chosen by the first row of a fixed table of classes that the object's class is or
// derives from (SortamentEx, Material, GOST_Proxy, Sortament, SortamentMember, Context, PropDef, AbsTreeNode, ...);
// update and inform have tables of their own. Each window's subsystem registers its window under its row in the
// program's registry of windows (an object window, materials/catalog/core/Extensions.h); the model finds it through
// PresentationServices::objectWindow.
// The row of the table that the object falls under; empty when none does.
QString ObjectWindowRow(const om::Object& object, bool update);
// Whether a window is registered for the object's row (what enables the commands that would open it).
bool HasObjectWindow(const om::Object* object, bool update);
// Opens the object's window in update mode; answers whether the object changed (never for the windows of
// typo-sizes, codification objects and composite parts, which edit in place).
bool EditObjectByClass(om::Object* object);
void InformObjectByClass(om::Object* object);

// ---- follow-ups ----
// What a deletion sets off, run from the delete preparation of the model classes.
void PrepareDeleteHook(om::Object& object);
// What a change of a member sets off, run from the change receivers of the model classes.
void MemberChangedHook(om::Object& object, const om::MemberInfo& member);

}  // namespace materials
