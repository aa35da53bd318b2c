/*
 * Answers requests about sortaments, their materials, sizes and instances by declaring parameters,
 * validating them, and then querying or following the model's links from the objects named. Object
 * lists leave through answerObjects, while the material request builds nested attributes and the
 * bitmap request returns Base64 text. Parameters are read back by position: declareClassAndObject
 * takes two places, with the object second, and declareObjectOf takes one. The two setting
 * requests end by saving, and the bitmap request changes the instance's drawing settings only
 * while it draws.
 */
#include "materials/automation/ComRequestSortaments.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestHelpers.h"
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/Exception.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/UndoManager.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>

namespace materials {

namespace bo = outside::bosimple;

namespace {

// Sortament answers carry their parent objects, as every answer of these requests does.
constexpr int kSortamentAnswerOptions = optGetParentObject;

// Objects are added in the order given, so the sort made by a query carries over to the response.
void answerObjects(TComRequestEvaluator& e, const std::vector<om::Object*>& objects) {
    for (om::Object* object : objects)
        AddObjectAnswer(object, *e.GetResponse()->Objects(), nullptr, nullptr, nullptr, kSortamentAnswerOptions);
}

// A required class parameter limited to the named classes, and the object parameter of that class.
void declareClassAndObject(TComRequestEvaluator& e, std::initializer_list<const char16_t*> allowed) {
    // A handler calls this first, so that the class sits at index 0, the object at 1, and its
    // further parameters start at 2.
    TBOParams& p = e.Params();
    TBOParamClass* cls = p.AddClassParam(nullptr, QStringLiteral("ClassID"));
    for (const char16_t* name : allowed) cls->AddAllowedClass(RequestClass(e, QString::fromUtf16(name)));
    p.AddObjectParam(cls, QStringLiteral("ObjectID"));
}

// The new parameter is returned so that a caller can relax it, as RequestSizeInfo does for its
// optional material.
TBOParamObject* declareObjectOf(TComRequestEvaluator& e, const char16_t* className, const QString& name) {
    return e.Params().AddObjectParamOfClass(RequestClass(e, QString::fromUtf16(className)), name);
}

void saveChanges(TComRequestEvaluator& e) { SaveRequestChanges(e); }

}  // namespace

void RequestSortaments(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareClassAndObject(e, {u"Material"});
    p.AddParam(QStringLiteral("Ability"), kParamRequired, ptText)
        ->SetAllowedValues({bo::Variant(QStringLiteral("0")), bo::Variant(QStringLiteral("1"))});
    if (!p.ValidateAll()) return;
    const bool withInstances = p.Items(2)->Value.toString().trimmed().toInt() != 0;
    // Both queries start at the material and sort by displayValue. Ability "1" adds a condition
    // that drops sortaments without instances, and asSet removes repeats before the sort.
    const QString expression =
        withInstances ? QStringLiteral("sortament->select(sortamentMaterial.sortamentEx->notEmpty)->asSet->orderby(displayValue)")
                      : QStringLiteral("sortament->orderby(displayValue)");
    answerObjects(e, RequestObjects(e, expression, p.ObjectOf(1)));
}

void RequestSortamentMaterial(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareObjectOf(e, u"Material", QStringLiteral("Material.ObjectID"));
    declareObjectOf(e, u"Sortament", QStringLiteral("Sortament.ObjectID"));
    if (!p.ValidateAll()) return;
    auto* material = ModelCast<TMaterial>(p.ObjectOf(0));
    TSortamentMaterial* link = FindSortamentMaterial(ModelCast<TSortament>(p.ObjectOf(1)), material);
    // A sortament and material that aren't linked give an empty answer, not an error.
    if (!link) return;
    // A size can be shared by instances of several materials, so the inner query needs the
    // material's identifier to keep only the instances of this one.
    const om::ocl::Variables variables{{QStringLiteral("varMaterialID"), om::ocl::Value(material->objectID())}};
    bo::AttributeCollection& answer = *e.GetResponse()->Attributes();
    // Several instances may have the same size; asSet makes each size come up once, and its
    // instances are gathered below.
    for (om::Object* size : RequestObjects(e, QStringLiteral("sortamentEx.typoSizeValue->asSet->orderby(itemValue)"), link)) {
        auto* typoSize = ModelCast<TTypoSizeValue>(size);
        if (!typoSize) continue;
        // The attribute's name is the size itself. A size "20" with two instances gives an
        // attribute "20" with two "SortamentExs" children, each holding an ObjectID and a
        // Designation.
        bo::AttributeCollection& instances = *answer.Add(typoSize->itemValue(), QString())->Attributes();
        const std::vector<om::Object*> found = RequestObjects(
            e, QStringLiteral("sortamentEx->select(sortamentMaterial.material.objectID = varMaterialID)->orderby(name)"),
            typoSize, variables);
        for (om::Object* object : found) {
            auto* instance = ModelCast<TSortamentEx>(object);
            bo::AttributeCollection& entry = *instances.Add(QStringLiteral("SortamentExs"), QString())->Attributes();
            entry.Add(QStringLiteral("ObjectID"), instance->objectID());
            entry.Add(QStringLiteral("Designation"), instance->displayValue());
        }
    }
}

void RequestSetSortamentMaterialGostTU(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareObjectOf(e, u"Material", QStringLiteral("Material.ObjectID"));
    declareObjectOf(e, u"Sortament", QStringLiteral("Sortament.ObjectID"));
    declareObjectOf(e, u"GOST_TU", QStringLiteral("Gost_TU.ObjectID"));
    if (p.ValidateAll()) {
        auto* material = ModelCast<TMaterial>(p.ObjectOf(0));
        auto* sortament = ModelCast<TSortament>(p.ObjectOf(1));
        TSortamentMaterial* link = FindSortamentMaterial(sortament, material);
        if (!link) {
            // The standard is set on the link object, so the pair must be joined first. Adding the
            // material to the sortament's list does that, and the second search fetches the
            // resulting link; if there is still none, nothing is assigned.
            sortament->list(u"material").add(material);
            link = FindSortamentMaterial(sortament, material);
        }
        if (link) link->setGost_TU(ModelCast<TGOST_TU>(p.ObjectOf(2)));
    }
    // Pending changes are saved whatever the parameters were.
    saveChanges(e);
}

void RequestSetCodeMaterialOrSortamentEx(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareClassAndObject(e, {u"Material", u"SortamentEx"});
    p.AddParam(QStringLiteral("Code"), kParamRequired, ptText);
    if (!p.ValidateAll()) return;
    om::Object* object = p.ObjectOf(1);
    const QString code = p.Items(2)->Value.toString();
    // The code is stored trimmed, so it is the trimmed code that must be free; a material and an instance may
    // both carry it, and either belonging to another object refuses it.
    om::System& system = *p.System();
    // One lookup returns a single holder, so a material and an instance sharing the code need two,
    // each preferring the other kind. Finding the object itself is no conflict: setting the code
    // it already has is allowed.
    for (const bool preferMaterial : {true, false}) {
        om::Object* holder = FindObjectByCode(system, preferMaterial, code.trimmed());
        if (holder && holder != object) {
            p.AddError(102, QStringLiteral("Материал или экземпляр сортамента с кодом \"%1\" уже присутствует в справочнике.").arg(code));
            return;
        }
    }
    ModelCast<TNameAbleObject>(object)->SetCode(code);
    saveChanges(e);
}

void RequestSortamentProperty(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareClassAndObject(e, {u"Sortament"});
    if (!p.ValidateAll()) return;
    std::vector<om::Object*> definitions;
    // The definitions are copied because answerObjects takes plain om::Object pointers; they keep
    // the order of the model's list.
    for (TPropDef* definition : ModelCast<TSortament>(p.ObjectOf(1))->propDef()) definitions.push_back(definition);
    answerObjects(e, definitions);
}

// Encodes everything first and then cuts the text into lines. 57 bytes make 76 characters, one
// line without a break; 58 bytes make 80, so the result is 76 characters, CR LF and 4 more, 82 in
// all, which is also the size reserved.
QString MimeBase64Lines(const QByteArray& bytes) {
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    lines.reserve(text.size() + text.size() / 76 * 2);
    for (qsizetype at = 0; at < text.size(); at += 76) {
        // The break goes before each line except the first, which is why none follows the last.
        if (at > 0) lines += "\r\n";
        lines += text.mid(at, 76);
    }
    return QString::fromLatin1(lines);
}

// Writes a whole BMP file into memory and encodes that. Failures raise instead of returning an
// empty text, so the caller can report the reason.
QString BitmapAsBase64Lines(const QImage& picture) {
    if (picture.isNull()) throw EMaterialsError(QStringLiteral("empty picture"));
    QByteArray file;
    QBuffer stream(&file);
    // The buffer must be open for writing before the image can be saved to it.
    stream.open(QIODevice::WriteOnly);
    if (!picture.save(&stream, "BMP")) throw EMaterialsError(stream.errorString().isEmpty() ? QStringLiteral("BMP") : stream.errorString());
    return MimeBase64Lines(file);
}

void RequestGetSortamentExBitmap(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareObjectOf(e, u"SortamentEx", QStringLiteral("ObjectID"));
    if (!p.ValidateAll()) return;
    auto* instance = ModelCast<TSortamentEx>(p.ObjectOf(0));
    // The instance's drawing settings are the screen's: they are set for this picture and given back afterwards.
    const QString savedFont = instance->Font;
    const TColor savedBackground = instance->BackGround;
    // The picture is drawn in black on white with the application's font at 10 points, whatever
    // font and background the instance had.
    QFont font = QGuiApplication::font();
    font.setPointSize(10);
    SetDesignationFont(instance, font, Qt::black);
    instance->BackGround = RGBColor(255, 255, 255);
    // The exception is turned into error 113 here and not passed on, so that control still reaches
    // the two lines that restore the settings.
    try {
        const QString text = BitmapAsBase64Lines(GetBitMap(instance));
        e.GetResponse()->Attributes()->AttributeByName(QStringLiteral("BitmapString"))->SetAsString(text);
    } catch (const std::exception& failure) {
        p.AddError(113, QStringLiteral("Ошибка при выгрузке Bitmap.\"%1\"").arg(QString::fromUtf8(failure.what())));
    }
    instance->Font = savedFont;
    instance->BackGround = savedBackground;
}

void RequestGetGostTUPropDefs(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareClassAndObject(e, {u"GOST_TU"});
    if (!p.ValidateAll()) return;
    // Follows the standard's designation pattern through its field definitions to the property
    // definitions they use.
    answerObjects(e, RequestObjects(e, QStringLiteral("designationPattern.fieldDef.propDef"), p.ObjectOf(1)));
}

// Finds one size of the sortament by its text and answers with the instances of that size. An
// unknown size is an error, while a size without matching instances gives an empty answer.
void RequestSizeInfo(TComRequestEvaluator& e) {
    TBOParams& p = e.Params();
    declareObjectOf(e, u"Sortament", QStringLiteral("Sortament.ObjectID"));
    declareObjectOf(e, u"Material", QStringLiteral("Material.ObjectID"))->SetRequired(false);
    p.AddParam(QStringLiteral("TypoSizeValue"), kParamRequired, ptText);
    if (!p.ValidateAll()) return;
    om::Object* material = p.ObjectOf(1);
    TTypoSizeValue* typoSize = ModelCast<TSortament>(p.ObjectOf(0))->GetTypoSizeValueByItemValue(p.Items(2)->Value.toString());
    if (!typoSize) {
        p.AddError(1006, QStringLiteral("Не определен типоразмер."));
        return;
    }
    std::vector<om::Object*> instances;
    for (TSortamentEx* instance : typoSize->sortamentEx()) {
        TSortamentMaterial* link = instance->sortamentMaterial();
        // Without a material all instances of the size pass, even those with no link. With one, an
        // instance needs a link to exactly that material.
        if (!material || (link && link->material() == material)) instances.push_back(instance);
    }
    answerObjects(e, instances);
}

}  // namespace materials
