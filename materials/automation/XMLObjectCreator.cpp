/*
 * Turns an XML request into catalog objects, or into an error code with its text. Execute checks
 * and parses the text, opens an undo edit and passes a lone "newobject" to CreateObject or an
 * "objects" list to ProcessList. CreateObject picks a creator by class; creators follow references
 * through Resolve and subordinate lists through CreateList, and both can create further objects.
 * Creators report failures through fail, so a caller has to ask ok() after a step. The maps of
 * what the run has made serve references and duplicate tests, and their journal winds them back
 * when a list item fails.
 */
#include "materials/automation/XMLObjectCreator.h"

#include "materials/automation/ObjectAnswers.h"
#include "materials/automation/RequestEvaluator.h"
#include "materials/automation/RequestParams.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/LivingObjects.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/model/PropValueRec.h"
#include "materials/services/UndoManager.h"
#include "materials/space/CatalogPersistence.h"
#include "materials/space/MeasurementManager.h"
#include "materials/space/ObjectSpace.h"
#include "platform/objectmodel/System.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace materials {

namespace {

const QString kBadStructure = QStringLiteral("Неверная страктура XML");
const QString kBadCommand = QStringLiteral("Неверная команда");
const QString kNotImplemented = QStringLiteral("Метод не реализован для класса: %1.");
const QString kRequired = QStringLiteral("Не определено значение обязательного параметра %1.");
const QString kBadClass = QStringLiteral("Неверно определен класс объекта.");
// %1 is the class the reference asked for, %2 the key as the request gave it.
const QString kNoObject = QStringLiteral("Объект не существует: ClassID: %1, ObjecID: %2.");
const QString kCannotCreate = QStringLiteral("Ошибка при создании объекта %1");
// Filled in the order limit, element name, actual length: a "name" of 300 characters gives 255,
// name, 300.
const QString kTooLong = QStringLiteral("Превышена допустимая длина значения (%1) для поля \"%2\" (%3).");
const QString kNotNumber = QStringLiteral("Значение %1 не является числом.");
const QString kNoDomain = QStringLiteral("Невозможно установить домен определения свойств для объекта %1.");
const QString kBadPropType = QStringLiteral("Неверное значение типа определения свойства %1.");
const QString kNoDocumentKind = QStringLiteral("Не определен тип документа %1.");
const QString kBadDocumentGroup = QStringLiteral("Неверно определена родительская группа для объекта: %1.");
const QString kDocumentExists = QStringLiteral("Документ уже существует.");
const QString kNoValueOwner = QStringLiteral("Невозможно определить объект для назначения значения свойства.");
const QString kBadUnit = QStringLiteral("Неверное определение единицы измерения: %1.");
const QString kBadFormat = QStringLiteral("Неверный тип формата для значения свойства \"%1\".");
const QString kNoItem = QStringLiteral("Для определения свойства \"%1\" значение свойства \"%2\" не существует.");
const QString kValueError = QStringLiteral("Ошибка при создании значения свойства %1. %2");
const QString kMaterialChosen = QStringLiteral("Для сортамента %1 материал %2 уже выбран.");
const QString kMaterialMissing = QStringLiteral("Материал %1 отсутствует в списке материалов для сортамента %2.");
const QString kTypoSizeMissing = QStringLiteral("Для сортамента %1 типоразмер %2 не определен.");
const QString kTypoSizeExists = QStringLiteral("Типоразмер \"%1\" уже существует.");
const QString kSelfSubstitute = QStringLiteral("Нельзя использовать в качестве заменителя заменяемый материал.");
const QString kAlreadySubstitute = QStringLiteral("Материал \"%1\" уже является заменителем материала %2.");
const QString kBadSizeDomain = QStringLiteral("Неверный домен свойства \"%1\" при создании определяемых размеров сортамента.");
const QString kSizeExists = QStringLiteral("Определяемый размер \"%1\" уже существует.");
const QString kListRequired = QStringLiteral("Для объекта %1 должны быть созданы подчиненные объекты класса %2.");
const QString kDescriptionError =
    QStringLiteral("Ошибка при сохранении описания объекта.\n%1.\nВозможная причина - неподдерживаемый формат графического файла.");
const QString kBadParent = QStringLiteral("Неверное значение объекта-родителя");
const QString kExists = QStringLiteral("%1 уже существует.");
const QString kCodeExists =
    QStringLiteral("Материал или экземпляр сортамента с кодом \"%1\" уже присутствует в справочнике.");

// Class names a "newobject" may carry, compared without regard to case. A class added here also
// needs its required elements in requiredOf and, unless it is a plain tree element, a branch in
// CreateObject.
const QStringList kCreatable = {
    "Material", "MaterialGroup", "Sortament", "SortamentEx", "SortamentGroup", "Shape", "ShapeGroup", "Processing",
    "ProcessingGroup", "GOST", "GOST_Mat", "GOST_Sort", "GOST_TU", "GOSTGroup", "Context", "ContextGroup", "PropDef",
    "PropDefGroup", "PropValue", "SortamentMaterial", "TypoSizeValue", "PropDefEnumItem", "Substitution",
    "SortamentPropDef"};

// The comparison ignores case, so "NewObject" and "newobject" are one command. A null node has
// another type than an element and gives false.
bool nameIs(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && qstricmp(node.name(), name) == 0;
}

// The first match in document order wins and later elements of the same name are not seen. Code
// that puts in an element of its own therefore has to remove the old ones first, as CreateList and
// CreateGost do.
pugi::xml_node child(const pugi::xml_node& node, const char* name) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (nameIs(c, name)) return c;
    return {};
}

// Walks the tree in document order, so "<name>St<b>eel</b></name>" yields "Steel". Comments add
// nothing. The recursion is as deep as the elements are nested, which withinLimits has bounded
// before any text is read.
void collectText(const pugi::xml_node& node, std::string& into) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) into += c.value();
        else if (c.type() == pugi::node_element) collectText(c, into);
    }
}

// The text of the element and of everything inside it.
QString textOf(const pugi::xml_node& node) {
    if (!node) return {};
    std::string text;
    collectText(node, text);
    return QString::fromStdString(text);
}

// An absent element and an empty one both come back as an empty string; where the difference
// matters, test child itself.
QString childText(const pugi::xml_node& node, const char* name) { return textOf(child(node, name)); }

// What the required elements of a class are.
QStringList requiredOf(const QString& className) {
    // The order of the tests matters: the property definition and document groups need more than a
    // name and must be caught before the general "group" test. "MaterialGroup" falls through to
    // that test and needs just a name. The results are lower-case element names, and CheckElement
    // reports the first one that is missing.
    const QString c = className.toLower();
    if (c == u"propdefgroup") return {"name", "propdefdomain"};
    if (c == u"gostgroup") return {"name", "partof"};
    if (c == u"shape" || c == u"processing" || c == u"context") return {"name", "partof"};
    if (c.contains(u"group")) return {"name"};
    if (c == u"material") return {"name", "partof"};
    if (c == u"sortament") return {"name", "partof", "gost_sort"};
    if (c == u"sortamentex") return {"sortament", "material", "typosizevalue"};
    // The kinds of document under a GOST are not demanded here; CreateGost itself refuses one that
    // ends up with none.
    if (c == u"gost") return {"name"};
    if (c == u"gost_mat" || c == u"gost_sort" || c == u"gost_tu") return {"gost", "partof"};
    if (c == u"propdef") return {"name", "partof", "proptype"};
    if (c == u"propdefenumitem") return {"propdef", "itemvalue"};
    if (c == u"propvalue") return {"prophavingobject", "propdef"};
    if (c == u"sortamentmaterial") return {"sortament", "material", "gost_tu"};
    if (c == u"typosizevalue") return {"sortament"};
    if (c == u"substitution") return {"substituteby", "substitute"};
    if (c == u"sortamentpropdef") return {"sortament", "propdef"};
    return {};
}

// The text holds no lone surrogate: it has no character, and the well-formedness check below, which reads the text
// as characters, lets it through.
bool NoLoneSurrogates(const QString& xml) {
    for (auto it = xml.cbegin(); it != xml.cend(); ++it) {
        // Both halves of a proper pair are stepped over together; otherwise the low half would be
        // met by itself and taken for a lone one.
        if (it->isHighSurrogate() && it + 1 != xml.cend() && (it + 1)->isLowSurrogate()) {
            ++it;
            continue;
        }
        if (it->isSurrogate()) return false;
    }
    return true;
}

// The text is a well-formed XML 1.0 document without a document type, as Qt's stream reader checks it (names,
// characters and character references, entity references, tags, attributes, one document element, nothing but
// comments, processing instructions and blanks around it). The tree is then built by pugixml, which takes much of
// what is not well-formed as it stands: text around the document element, an undeclared entity or a lone "&"
// kept as text, "&#+65;" read as "A".
bool WellFormedWithoutDocumentType(const QString& xml) {
    QXmlStreamReader reader(xml);
    // Element and attribute names are XML 1.0 names: a prefix no declaration binds is no error of the document.
    reader.setNamespaceProcessing(false);
    // The reader finds errors as it goes, so the text has to be read through before hasError means
    // anything. An error also makes atEnd true, which ends the loop.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::DTD) return false;
    return !reader.hasError();
}

// One document element: a second one after it would be dropped without a word.
bool SingleDocumentElement(const pugi::xml_document& document) {
    int elements = 0;
    for (pugi::xml_node c = document.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) ++elements;
    return elements == 1;
}

// Nesting of "newobject" elements and of elements, within the limits.
bool withinLimits(const pugi::xml_node& node, int depth, int nesting) {
    // Depth counts levels below the document, nesting counts the "newobject" elements on the way
    // down; siblings do not add up. In objects/newobject/partof/newobject the innermost element
    // has depth 4 and nesting 2. The bounds also hold the later recursions, collectText and the
    // loop from CreateObject through Resolve back to CreateObject, so this has to run before them.
    if (depth > TXMLObjectCreator::kMaxDepth || nesting > TXMLObjectCreator::kMaxNesting) return false;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_doctype) return false;
        if (c.type() != pugi::node_element) continue;
        if (!withinLimits(c, depth + 1, nesting + (nameIs(c, "newobject") ? 1 : 0))) return false;
    }
    return true;
}

QString displayOf(om::Object* o) { return o ? o->get(u"displayValue").toString() : QString(); }
// Not every class has a "name" member, so the class is asked before the value is read. Null and
// nameless objects give an empty string.
QString nameOf(om::Object* o) { return o && o->classInfo().member(u"name") ? o->get(u"name").toString() : QString(); }
QString nameAndDocumentOf(om::Object* o) { return o ? o->get(u"nameAndDocument").toString() : QString(); }

// Objects of a derived class count too. A class name the type system does not know gives false.
bool classIs(om::Object* o, const QString& className) {
    if (!o) return false;
    const om::ClassInfo* cls = o->objectSystem().typeSystem().classInfo(className);
    return cls && o->classInfo().isA(cls);
}


}  // namespace

// The folder lies beside the configuration file if there is one, otherwise under the user's
// application data. An empty result means there is no folder, and SetDescription then refuses a
// description given by file.
QString DescriptionImportFolder() {
    const QString config = ConfigFileName();
    if (!config.isEmpty()) return QFileInfo(config).absoluteDir().filePath(QStringLiteral("Import"));
    const QString folder = GetUserAppDataFolder(QStringLiteral("Zorvan\\MATERIALS\\Import\\"));
    return folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

TXMLObjectCreator::TXMLObjectCreator(TComRequestEvaluator& evaluator) : space_(evaluator.ObjectSpace()) {}
TXMLObjectCreator::TXMLObjectCreator(TObjectSpace& space) : space_(&space) {}

bool TXMLObjectCreator::IsCreatableClass(const QString& name) {
    return kCreatable.contains(name, Qt::CaseInsensitive);
}

// Dereferences the space and its system without a test. Execute checks both before it starts the
// run, so nothing that calls this may be moved ahead of that check.
om::System& TXMLObjectCreator::system() const { return *space_->GetSystem(); }

std::vector<om::Object*> TXMLObjectCreator::Candidates(const QString& className, const QString& condition,
                                                       const QVariantList& values) {
    // The condition narrows only what is loaded from the catalog. Without persistence the whole
    // class is returned, and objects made in this run are added by class alone, so a caller must
    // repeat the test on each result, as IsDuplicate does with the name.
    const om::ClassInfo& cls = *system().typeSystem().classInfo(className);
    if (!space_->Persistence()) return system().allInstances(cls);
    // What was there before the run is stored (the run's edit began with a save); what the run made is not yet.
    std::vector<om::Object*> found = space_->Persistence()->LoadWhere(cls, condition, values);
    // Objects made in the run may also have been found by the query; the search keeps them from
    // appearing twice.
    for (const auto& [key, made] : made_)
        if (made && !made->isDeleted() && made->classInfo().isA(&cls) &&
            std::find(found.begin(), found.end(), made) == found.end())
            found.push_back(made);
    AddPending(cls, found);
    return found;
}

void TXMLObjectCreator::AddPending(const om::ClassInfo& cls, std::vector<om::Object*>& into) const {
    // pending_ is set when the run began inside an edit that was already open, or without an undo
    // manager. Changed objects may then not be stored, so a query of the catalog alone would miss
    // them.
    if (!pending_) return;
    for (om::Object* o : space_->GetSystem()->dirtyObjects())
        if (!o->isDeleted() && o->classInfo().isA(&cls) && std::find(into.begin(), into.end(), o) == into.end())
            into.push_back(o);
}

// For use inside a catch block. A failure that CatalogFailureAnswer recognises brings its own code
// and message; anything else is answered with 1000 and the exception's text.
void TXMLObjectCreator::failOnCatalog(const std::exception& error) {
    int code = 1000;
    QString message;
    if (!CatalogFailureAnswer(error, database_, code, message)) {
        code = 1000;
        message = ErrorMessageOf(error);
    }
    fail(code, message);
}

// Returns false so that a check can end with "return fail(...)". Nothing is thrown, and a later
// failure replaces an earlier one, which is why callers stop at the first one or test ok() before
// they report their own.
bool TXMLObjectCreator::fail(int code, const QString& message) {
    code_ = code;
    message_ = message;
    return false;
}

// The limit is inclusive and counts UTF-16 units: with 255, a text of 255 passes and one of 256
// fails with code 120. The value is not trimmed, and it is filled in even when the result is
// false.
bool TXMLObjectCreator::Text(const pugi::xml_node& node, const char* name, int limit, QString& value) {
    value = childText(node, name);
    if (value.length() > limit)
        return fail(120, kTooLong.arg(limit).arg(QString::fromLatin1(name)).arg(value.length()));
    return true;
}

// For values used within an expression. The text is returned even when it is too long, so the
// caller has to ask ok() before using what it made of it.
QString TXMLObjectCreator::TextOr(const pugi::xml_node& node, const char* name, int limit) {
    QString value;
    Text(node, name, limit, value);
    return value;
}

void TXMLObjectCreator::Execute(const QString& xml, int& code, QString& message) {
    // Everything a previous run left is dropped first. Keys, counts and object pointers from it
    // would otherwise answer the references and duplicate tests of this one.
    objects_.clear();
    messages_.clear();
    made_.clear();
    names_.clear();
    codes_.clear();
    journal_.clear();
    aheadNames_.clear();
    storedByName_.clear();
    aheadCodes_.clear();
    storedCodes_.clear();
    found_.clear();
    code_ = 0;
    message_.clear();
    database_ = TDatabaseErrorWatch();
    // Declared outside the try block because the nodes used during the run are mere handles into
    // this document and are void once it is destroyed.
    pugi::xml_document document;
    try {
        // The cheap length test comes first and bounds the work of the two scans after it. The
        // surrogate test has to precede the conversion to UTF-8, which cannot carry a lone
        // surrogate through unchanged.
        if (xml.length() > kMaxXmlLength || !NoLoneSurrogates(xml) || !WellFormedWithoutDocumentType(xml)) {
            fail(120, kBadStructure);
        } else {
            // load_buffer makes its own copy of the bytes, so this array may end with the block
            // while the tree lives on.
            const QByteArray utf8 = xml.toUtf8();
            // No document type and so no entity of any kind; a DOCTYPE is kept only to be refused. Processing
            // instructions are left out of the tree: they carry nothing for the objects.
            const pugi::xml_parse_result parsed = document.load_buffer(
                utf8.constData(), size_t(utf8.size()), pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
            if (!parsed || !document.document_element() || !SingleDocumentElement(document) || !withinLimits(document, 0, 0))
                fail(120, kBadStructure);
        }
        // The root is checked before an edit is opened, so a request with an unknown command,
        // class or missing element leaves the undo manager untouched.
        if (ok()) CheckElement(document.document_element());
    } catch (const std::exception& e) {
        failOnCatalog(e);
    }
    if (ok() && space_ && space_->GetSystem()) {
        TUndoManager* undo = space_->UndoManager();
        // The number of edits already open. Rolling back stops at this level, so edits the caller
        // had open before the run stay as they are.
        const int level = undo ? undo->Level() : 0;
        // Has to be worked out from the level before Start, which opens an edit of the run's own.
        pending_ = !undo || level > 0;
        if (undo) undo->Start();
        try {
            pugi::xml_node root = document.document_element();
            if (nameIs(root, "objects")) {
                // Done for lists alone, where it replaces a query for each item by a few for the
                // whole list. It sits inside the try because reading the catalog can throw.
                ReadAhead(root);
                ProcessList(root);
            } else if (nameIs(root, "newobject")) {
                // A null result comes with a stored failure or stands for nothing created; in both
                // cases nothing is added to the answer.
                if (om::Object* o = CreateObject(root)) objects_.push_back(o);
            } else {
                // Reached by an "editobject" root, which CheckElement lets through.
                fail(120, kBadCommand);
            }
        } catch (const std::exception& e) {
            failOnCatalog(e);
        }
        if (undo) {
            try {
                if (ok()) {
                    undo->Commit();
                } else {
                    // The pointers are dropped before the rollback, since the objects they lead to
                    // are about to be undone.
                    objects_.clear();
                    // Whatever edits the run left open are closed with it.
                    while (undo->Level() > level) undo->RollBack();
                }
            } catch (const std::exception& e) {
                // A save that failed is no success: nothing of the run is answered, and nothing of it stays in
                // memory for a later save to store (the undo manager took it back).
                objects_.clear();
                failOnCatalog(e);
                // An exception from this second attempt is swallowed, so the answer already set
                // for the failed save stands.
                try {
                    while (undo->Level() > level) undo->RollBack();
                } catch (const std::exception&) {
                }
            }
        } else if (!ok()) {
            objects_.clear();
        }
    }
    if (!ok()) objects_.clear();
    code = code_;
    message = message_;
}

// Collects the names of new materials and the codes of new materials and instances from the list,
// then loads the stored objects that have them in bulk. IsDuplicate answers from these sets
// without a query.
void TXMLObjectCreator::ReadAhead(const pugi::xml_node& root) {
    // With no persistence the sets stay empty and IsDuplicate takes its other branches.
    if (!space_->Persistence()) return;
    QStringList names, codes;
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        // Just the list's direct items are read ahead. Objects nested in references are not, and
        // for those IsDuplicate goes to the catalog.
        if (!nameIs(item, "newobject")) continue;
        const QString className = childText(item, "classname").trimmed();
        const bool material = className.compare(u"Material", Qt::CaseInsensitive) == 0;
        // Taken untrimmed, as CreateTreeElement stores it. A trimmed name here would not be the
        // one IsDuplicate looks up.
        if (material) names << childText(item, "name");
        if (material || className.compare(u"SortamentEx", Qt::CaseInsensitive) == 0) {
            const QString code = childText(item, "code");
            // An object may have no code, and an empty one is not tested for being unique.
            if (!code.isEmpty()) codes << code;
        }
    }
    names.removeDuplicates();
    codes.removeDuplicates();
    TCatalogPersistence& persistence = *space_->Persistence();
    const om::ClassInfo& materialClass = *system().typeSystem().classInfo(u"Material");
    // One name can belong to several stored materials, for instance with different documents,
    // hence a list for each name.
    for (om::Object* m : persistence.LoadByKeys(materialClass, QStringLiteral("NAME"), names))
        if (!m->isDeleted()) storedByName_[nameOf(m)].push_back(m);
    // This records the names asked for, not those found. A name that is here but has no entry in
    // storedByName_ is known to be free, and no query is needed.
    aheadNames_ = QSet<QString>(names.begin(), names.end());
    // Materials and instances share one set of codes, because a code may be used once across both
    // classes.
    for (const char16_t* cls : {u"Material", u"SortamentEx"})
        for (om::Object* o : persistence.LoadByKeys(*system().typeSystem().classInfo(cls), QStringLiteral("CODE"), codes))
            if (!o->isDeleted()) storedCodes_.insert(o->get(u"code").toString());
    aheadCodes_ = QSet<QString>(codes.begin(), codes.end());
}

void TXMLObjectCreator::ProcessList(pugi::xml_node& root) {
    TUndoManager* undo = space_->UndoManager();
    int index = 0;
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        // Comments and text between the items are passed over without taking a number, so the
        // index counts elements from zero: the third element is reported as "(2)".
        if (item.type() != pugi::node_element) continue;
        // The failure of the item before must not be taken for one of this item, as the creators
        // stop whenever ok() is false.
        code_ = 0;
        message_.clear();
        // Each item is an edit of its own: an item that fails leaves nothing behind, also of what its references
        // made in place.
        const int itemLevel = undo ? undo->Level() : 0;
        if (undo) undo->Start();
        // Journal entries from this point on belong to this item and are what ForgetSince takes
        // back.
        const size_t mark = journal_.size();
        om::Object* made = nullptr;
        // An exception ends this item, not the list.
        try {
            if (CheckElement(item)) {
                // CheckElement also passes "objects" and "editobject"; inside a list they are
                // refused here.
                if (nameIs(item, "newobject")) made = CreateObject(item);
                else fail(120, kBadCommand);
            }
        } catch (const std::exception& e) {
            made = nullptr;
            failOnCatalog(e);
        }
        if (ok()) {
            // This stands outside the item's try. An exception from it goes up to Execute and ends
            // the whole run, not just the item.
            if (undo) undo->Commit();
            if (made) objects_.push_back(made);
        } else {
            // The maps are cleared of this item before the rollback, so that no later item can
            // resolve a key to an object that has been undone.
            ForgetSince(mark);
            if (undo)
                while (undo->Level() > itemLevel) undo->RollBack();
            messages_ << QStringLiteral("(%1) - %2").arg(index).arg(message_);
        }
        // Failed items count as well, which keeps the reported numbers equal to positions in the
        // request.
        ++index;
    }
}

// Checks the form of one element without touching the catalog: its command, its class and the
// presence of required elements. Whether a reference leads to something is found out later by
// Resolve.
bool TXMLObjectCreator::CheckElement(const pugi::xml_node& element) {
    if (nameIs(element, "newobject")) {
        const QString className = childText(element, "classname").trimmed();
        if (!IsCreatableClass(className)) return fail(120, kNotImplemented.arg(className));
        // A reference counts as given when there is text anywhere inside it:
        // "<partof><objectid>5</objectid></partof>" reads as "5" and passes. Blanks alone do not.
        for (const QString& required : requiredOf(className))
            if (childText(element, required.toLatin1().constData()).trimmed().isEmpty())
                return fail(120, kRequired.arg(required));
        // Not simply true: a failure stored earlier still makes the answer false.
        return ok();
    }
    // These two pass without further checks. The callers decide whether the command fits where it
    // stands.
    if (nameIs(element, "editobject") || nameIs(element, "objects")) return ok();
    return fail(120, kBadCommand);
}

// Kind 0 maps an object's key to the object, 1 counts a material name and 2 counts a code. Each
// entry also goes into the journal, without which ForgetSince could not take it back.
void TXMLObjectCreator::Remember(int kind, const QString& key, om::Object* object) {
    if (kind == 0) made_[key] = object;
    else if (kind == 1) ++names_[key];
    else ++codes_[key];
    journal_.emplace_back(kind, key);
}

// Takes entries back from the newest until the journal has the given length again. Erasing a key
// that Forget has already removed, or that was remembered twice, does no harm. A count that
// reaches zero loses its entry.
void TXMLObjectCreator::ForgetSince(size_t mark) {
    while (journal_.size() > mark) {
        const auto [kind, key] = journal_.back();
        journal_.pop_back();
        if (kind == 0) made_.erase(key);
        else if (QHash<QString, int>& counts = kind == 1 ? names_ : codes_; --counts[key] <= 0) counts.remove(key);
    }
}

// Deletes an object that was made but cannot stay. Its entries in made_ go first, because Resolve
// and Candidates would otherwise meet a pointer to a deleted object. Null and already deleted
// objects are ignored.
void TXMLObjectCreator::Forget(om::Object* object) {
    if (!object || object->isDeleted()) return;
    for (auto it = made_.begin(); it != made_.end();)
        it = it->second == object ? made_.erase(it) : std::next(it);
    object->deleteObject();
}

// The common path for a new object: pick the creator by class, drop the result if it failed or is
// a duplicate, and otherwise remember it for the rest of the run. Callers run CheckElement on the
// node beforehand.
om::Object* TXMLObjectCreator::CreateObject(pugi::xml_node node) {
    const QString className = childText(node, "classname").trimmed();
    const om::ClassInfo* cls = system().typeSystem().classInfo(className);
    // Returns null without storing a failure; Resolve turns such a result into a message of its
    // own.
    if (!cls || !IsCreatableClass(className)) return nullptr;
    const QString c = cls->name.toLower();
    om::Object* made = nullptr;
    // Classes with a creator of their own come before the general tree test. A material or a
    // sortament is built on CreateTreeElement too and would lose its own fields if that test were
    // reached first.
    if (c == u"propdef") made = CreatePropDef(node);
    else if (c == u"material") made = CreateMaterial(node);
    else if (c == u"sortament") made = CreateSortament(node);
    else if (c == u"sortamentex") made = CreateSortamentEx(node);
    else if (c == u"gost") made = CreateGost(node);
    else if (c == u"gost_mat" || c == u"gost_sort" || c == u"gost_tu") made = CreateDocumentKind(node, cls->name);
    else if (c == u"sortamentmaterial") made = CreateSortamentMaterial(node);
    else if (c == u"sortamentpropdef") made = CreateSortamentPropDef(node);
    else if (c == u"substitution") made = CreateSubstitution(node);
    else if (c == u"propvalue") made = CreatePropValue(node);
    else if (c == u"propdefenumitem") made = CreatePropDefEnumItem(node);
    else if (c == u"typosizevalue") made = CreateTypoSizeValue(node);
    else if (const om::ClassInfo* tree = system().typeSystem().classInfo(u"AbsTreeElement"); tree && cls->isA(tree))
        made = CreateTreeElement(node, cls->name);
    // A creator may hand back a half-built object together with a stored failure, and relies on
    // this place to delete it. For that reason creators return the object, not null, when they
    // fail after creating it. IsDuplicate stores its own failure.
    if (made && (!ok() || IsDuplicate(made))) {
        Forget(made);
        return nullptr;
    }
    if (made) {
        // From here on an "objectid" later in the same run can name this object, although the
        // catalog may not hold it yet.
        Remember(0, made->get(u"derivedObjectID").toString(), made);
        // Counted after the duplicate test, or the material would be its own duplicate. Materials
        // with a document are left out, since their names are compared within that document.
        if (made->isA(u"Material") && !made->get(u"gost_Mat").toObject()) Remember(1, nameOf(made));
        if (made->isA(u"Material") || made->isA(u"SortamentEx"))
            if (const QString code = made->get(u"code").toString(); !code.isEmpty()) Remember(2, code);
    }
    return made;
}

// Finds or creates the object an element refers to. Null with ok() still true means the reference
// is absent; null with a stored failure means it was given but could not be followed. Callers have
// to tell the two apart by asking ok().
om::Object* TXMLObjectCreator::Resolve(pugi::xml_node node, QString className, const QString& path) {
    // The element is named by the path without its "./", or else by the class in lower case:
    // "./partof" gives "partof", and "GOST_Mat" without a path gives "gost_mat".
    const QByteArray element = (path.isEmpty() ? className.toLower() : QString(path).remove(QStringLiteral("./"))).toUtf8();
    pugi::xml_node reference = child(node, element.constData());
    if (!reference) return nullptr;
    // A caller that accepts owners of different classes passes no class name, and the reference
    // must then carry its own "classname".
    if (className.isEmpty()) {
        className = childText(reference, "classname").trimmed();
        if (className.isEmpty()) {
            fail(120, kBadClass);
            return nullptr;
        }
    }
    pugi::xml_node target;
    // The first "objectid" or "newobject" is used; whatever follows it in the reference is not
    // read.
    for (pugi::xml_node c = reference.first_child(); c && !target; c = c.next_sibling())
        if (nameIs(c, "objectid") || nameIs(c, "newobject")) target = c;
    // A reference given without a key or a new object names nothing: taken as absent, its value (a parent, a
    // document) would be dropped without a word.
    if (!target) {
        fail(120, kRequired.arg(QString::fromUtf8(element)));
        return nullptr;
    }
    if (nameIs(target, "objectid")) {
        const QString key = textOf(target).trimmed();
        om::Object* found = nullptr;
        // Objects of this run are looked up first, because they may not be stored yet and a search
        // of the catalog could miss them.
        const auto own = made_.find(key);
        if (own != made_.end() && !own->second->isDeleted()) {
            // A key of this run with the wrong class is answered as not found, without going on to
            // the catalog.
            found = classIs(own->second, className) ? own->second : nullptr;
        } else if (const auto known = found_.find({className.toLower(), key});
                   known != found_.end() && !known->second->isDeleted()) {
            found = known->second;
        } else {
            const TDatabaseErrorWatch database;
            try {
                found = FindObjectByKey(system(), className, key);
            } catch (const std::exception&) {
                // The exception itself is dropped. If the watch has seen a database error it is
                // raised again below as such; otherwise the object is reported as not existing.
                found = nullptr;
            }
            // A catalog that cannot be read finds nothing, and that is no answer that the object does not exist.
            if (!found)
                if (const QString failure = database.Raised(); !failure.isEmpty()) throw EDatabaseError(failure);
            // A deleted object or one of another class is treated like a missing one, so callers
            // can rely on the class they asked for.
            if (found && (found->isDeleted() || !classIs(found, className))) found = nullptr;
            // Only stored objects are kept: they outlive a failed item's roll-back.
            if (found && !found->isNew()) found_[{className.toLower(), key}] = found;
        }
        if (!found) fail(120, kNoObject.arg(className, key));
        return found;
    }
    om::Object* made = nullptr;
    if (CheckElement(target)) {
        made = CreateObject(target);
        // The nested object may be of any creatable class, so its class is compared with the one
        // the reference needs. One that does not fit is deleted and reported as not created.
        if (made && made->get(u"classID").toString().compare(className, Qt::CaseInsensitive) != 0 &&
            !classIs(made, className)) {
            Forget(made);
            made = nullptr;
        }
    }
    // The general message is used only when nothing more exact has been stored.
    if (!made && ok()) fail(120, kCannotCreate.arg(className));
    return made;
}

// Creates the subordinate objects of an owner that is itself still being built. The items are
// written into the tree as if the request had named the owner in each of them, then handed to the
// creator given as step.
void TXMLObjectCreator::CreateList(pugi::xml_node node, om::Object* owner, bool required, bool withClass,
                                   const QString& ownerLink, const QString& listClass, const QString& path,
                                   om::Object* (TXMLObjectCreator::*step)(pugi::xml_node)) {
    // If the list is missing, the handle is null and has no children. The loop then does nothing,
    // and the outcome depends on "required" alone.
    pugi::xml_node list = child(node, path.toUtf8().constData());
    int created = 0;
    const QByteArray link = ownerLink.toUtf8();
    const QString ownerKey = owner->get(u"derivedObjectID").toString();
    // The items refer to the owner by key, and Resolve finds it in made_. CreateObject would enter
    // it only after its creator has returned, which is too late for the items.
    Remember(0, ownerKey, owner);
    for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
        if (!nameIs(item, "newobject")) continue;
        // Items of another class are passed over and do not count towards a required list.
        if (childText(item, "classname").trimmed().compare(listClass, Qt::CaseInsensitive) != 0) continue;
        // The item names its owner itself.
        while (pugi::xml_node old = child(item, link.constData())) item.remove_child(old);
        // Resolve reads the first element of this name, so links the request gave are removed
        // before this one is appended. For an owner with key 57 and link "sortament" the item ends
        // up with "<sortament><objectid>57</objectid></sortament>".
        pugi::xml_node reference = item.append_child(link.constData());
        reference.append_child("objectid").append_child(pugi::node_pcdata).set_value(ownerKey.toUtf8().constData());
        // Needed for "prophavingobject", which CreatePropValue resolves without a class name of
        // its own.
        if (withClass)
            reference.append_child("classname")
                .append_child(pugi::node_pcdata)
                .set_value(owner->get(u"classID").toString().toUtf8().constData());
        om::Object* made = nullptr;
        // The step is called directly and not through CreateObject, so the duplicate test and the
        // deletion that go with it are repeated below.
        if (CheckElement(item)) made = (this->*step)(item);
        if (made && ok() && IsDuplicate(made)) {
            Forget(made);
            made = nullptr;
        }
        // The first item that fails ends the list. The owner's creator returns with the failure,
        // and the owner goes with it.
        if (!ok()) return;
        if (made) ++created;
    }
    // Counts what was really created, so a list of nothing but foreign items also fails when it is
    // required.
    if (ok() && required && created == 0) fail(120, kListRequired.arg(displayOf(owner), listClass));
}

// ---- tree elements ----

om::Object* TXMLObjectCreator::CreateTreeElement(pugi::xml_node node, const QString& className) {
    QString name;
    if (!Text(node, "name", 255, name)) return nullptr;
    om::Object* object = system().create(className);
    object->set(u"name", om::Value(name));
    const bool propDefGroup = object->isA(u"PropDefGroup");
    if (propDefGroup) {
        bool number = false;
        // The domain is a number from 0 to 3. "7", "abc" or a missing value leaves the domain null
        // and ends with the message below.
        const int kind = TextOr(node, "propdefdomain", 255).trimmed().toInt(&number);
        if (!ok()) return object;
        om::Object* domain = number && kind >= 0 && kind <= 3 ? space_->GetPropDefDomain(kind) : nullptr;
        if (!domain) {
            fail(120, kNoDomain.arg(displayOf(object)));
            return object;
        }
        object->set(u"propDefDomainNative", om::Value(domain));
    }
    // Decides which class "partof" may name. Groups nest in groups of their own kind, so an
    // element and its group share one entry.
    QString groupClass;
    if (object->isA(u"Material") || object->isA(u"MaterialGroup")) groupClass = QStringLiteral("MaterialGroup");
    else if (object->isA(u"Sortament") || object->isA(u"SortamentGroup")) groupClass = QStringLiteral("SortamentGroup");
    else if (object->isA(u"Shape") || object->isA(u"ShapeGroup")) groupClass = QStringLiteral("ShapeGroup");
    else if (object->isA(u"Processing") || object->isA(u"ProcessingGroup")) groupClass = QStringLiteral("ProcessingGroup");
    else if (object->isA(u"GostGroup")) groupClass = QStringLiteral("GostGroup");
    else if (object->isA(u"Context") || object->isA(u"ContextGroup")) groupClass = QStringLiteral("ContextGroup");
    else if (object->isA(u"PropDef") || object->isA(u"PropDefGroup")) groupClass = QStringLiteral("PropDefGroup");
    om::Object* parent = Resolve(node, groupClass, QStringLiteral("./partof"));
    if (!ok()) return object;
    auto* element = ModelCast<TAbsTreeElement>(object);
    auto* parentElement = ModelCast<TAbsTreeElement>(parent);
    // A reference that was resolved to something outside the trees is refused with 121, the code
    // for a wrong parent.
    if (parent && !parentElement) {
        fail(121, kBadParent);
        return object;
    }
    const bool propertyTree = object->isA(u"PropDef") || propDefGroup;
    if (parentElement) {
        // A property definition or group takes its domain from where it is placed: checked below.
        if (!propertyTree && !parentElement->CanPaste(element, 0)) {
            fail(121, kBadParent);
            return object;
        }
        if (propertyTree && !parent->isA(u"PropDefGroup")) {
            fail(121, kBadParent);
            return object;
        }
        // Set before the domain is compared further down, because a property definition gets its
        // domain from its place in the tree.
        object->set(u"partOf", om::Value(parent));
        // A nested document group takes over its parent's type, which CreateDocumentKind later
        // compares with the kind of document.
        if (object->isA(u"GostGroup") && parent->isA(u"GostGroup"))
            object->set(u"options", om::Value(parent->get(u"groupType").toInt()));
    }
    bool allowed = true;
    if (!parent) {
        // Without a parent only tree nodes may stand at the top, and document groups may not even
        // then.
        allowed = object->isA(u"AbsTreeNode") && !object->isA(u"GostGroup");
    } else if (parent->isA(u"PropDefGroup")) {
        // A property group must have the same domain as the group it is placed in, and so must a
        // definition.
        om::Object* domain = parent->get(u"propDefDomain").toObject();
        if (propDefGroup) allowed = object->get(u"propDefDomainNative").toObject() == domain;
        else if (object->isA(u"PropDef")) allowed = object->get(u"propDefDomain").toObject() == domain;
    }
    if (!allowed) {
        fail(121, kBadParent);
        return object;
    }
    // Comes after the checks of the parent, so that a refused element reads no file and creates no
    // description.
    SetDescription(node, object);
    if (ok()) CreateList(node, object, false, true, QStringLiteral("prophavingobject"), QStringLiteral("PropValue"),
                         QStringLiteral("propvaluelist"), &TXMLObjectCreator::CreatePropValue);
    return object;
}

// The content comes either from a file named in a "file" child or from the text of the element
// itself. A missing or blank description leaves the object without one and is no failure.
void TXMLObjectCreator::SetDescription(pugi::xml_node node, om::Object* object) {
    pugi::xml_node description = child(node, "description");
    if (!description) return;
    const QString file = childText(description, "file").trimmed();
    QByteArray content;
    if (!file.isEmpty()) {
        // Only a regular file inside the import folder, of a bounded size.
        const QString folder = DescriptionImportFolder();
        const QFileInfo folderInfo(folder);
        const QString root = folderInfo.exists() ? folderInfo.canonicalFilePath() : QString();
        // filePath leaves an absolute name as it is, so such a name is not forced into the folder
        // here; the test of the canonical path below decides.
        const QFileInfo info(QDir(folder).filePath(file));
        const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
        QString reason;
        // Canonical paths have links and ".." resolved, so the comparison is between real places.
        // The slash after the root matters: with the root "/data/Import" a file in "/data/Import2"
        // would otherwise match the prefix.
        if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + u'/') || !info.isFile()) {
            reason = QStringLiteral("Файл \"%1\" не найден в папке импорта").arg(file);
        } else if (info.size() > kMaxDescriptionFileSize) {
            reason = QStringLiteral("Файл \"%1\" больше %2 байт").arg(file).arg(kMaxDescriptionFileSize);
        } else {
            QFile in(canonical);
            // One byte more than allowed is requested. A file that has grown since its size was
            // taken shows itself by that extra byte and is refused, while the read stays bounded.
            if (!in.open(QIODevice::ReadOnly)) reason = in.errorString();
            else content = in.read(kMaxDescriptionFileSize + 1);
            if (reason.isEmpty() && content.size() > kMaxDescriptionFileSize)
                reason = QStringLiteral("Файл \"%1\" больше %2 байт").arg(file).arg(kMaxDescriptionFileSize);
        }
        if (!reason.isEmpty()) {
            fail(120, kDescriptionError.arg(reason));
            return;
        }
    } else {
        const QString text = textOf(description);
        // Blanks are used to decide whether there is a text at all; the text itself is stored
        // untrimmed.
        if (text.trimmed().isEmpty()) return;
        content = text.toUtf8();
    }
    om::Object* made = nullptr;
    try {
        made = system().create(u"Description");
        made->set(u"strings", om::Value(content));
        object->set(u"description", om::Value(made));
    } catch (const std::exception& e) {
        // The description was created but could not be filled or attached, so it is deleted and
        // not left behind without an object.
        if (made) made->deleteObject();
        fail(120, kDescriptionError.arg(ErrorMessageOf(e)));
    }
}

// ---- classes ----

om::Object* TXMLObjectCreator::CreateMaterial(pugi::xml_node node) {
    om::Object* m = CreateTreeElement(node, QStringLiteral("Material"));
    if (!ok()) return m;
    // The document is optional: without the element the reference resolves to null, and the
    // material is then held to be unique by name among those without a document.
    om::Object* document = Resolve(node, QStringLiteral("GOST_Mat"));
    if (!ok()) return m;
    m->set(u"gost_Mat", om::Value(document));
    QString code;
    if (!Text(node, "code", 50, code)) return m;
    m->set(u"code", om::Value(code));
    bool number = false;
    const int ability = TextOr(node, "ability", 255).trimmed().toInt(&number);
    if (!ok()) return m;
    // A missing ability or one that is not a whole number is stored as 0.
    m->set(u"ability", om::Value(qint32(number ? ability : 0)));
    // The new material is the one being replaced, hence the link "substituteby"; the items name
    // the materials that can take its place.
    CreateList(node, m, false, false, QStringLiteral("substituteby"), QStringLiteral("Substitution"),
               QStringLiteral("substitutelist"), &TXMLObjectCreator::CreateSubstitution);
    return m;
}

om::Object* TXMLObjectCreator::CreateSortament(pugi::xml_node node) {
    om::Object* s = CreateTreeElement(node, QStringLiteral("Sortament"));
    if (!ok()) return s;
    om::Object* document = Resolve(node, QStringLiteral("GOST_Sort"));
    if (!ok()) return s;
    // Set before IsDuplicate runs on the sortament, which compares names among the sortaments of
    // this document.
    s->set(u"gost_SORT", om::Value(document));
    om::Object* shape = Resolve(node, QStringLiteral("Shape"));
    if (!ok()) return s;
    s->set(u"shape", om::Value(shape));
    om::Object* processing = Resolve(node, QStringLiteral("Processing"));
    if (!ok()) return s;
    s->set(u"processing", om::Value(processing));
    CreateList(node, s, false, false, QStringLiteral("sortament"), QStringLiteral("SortamentPropDef"),
               QStringLiteral("sortamentpropdeflist"), &TXMLObjectCreator::CreateSortamentPropDef);
    // Each list runs only if the one before it succeeded. This is the one that must bring forth at
    // least one object: a sortament without a material is refused.
    if (ok())
        CreateList(node, s, true, false, QStringLiteral("sortament"), QStringLiteral("SortamentMaterial"),
                   QStringLiteral("sortamentmateriallist"), &TXMLObjectCreator::CreateSortamentMaterial);
    if (ok())
        CreateList(node, s, false, false, QStringLiteral("sortament"), QStringLiteral("TypoSizeValue"),
                   QStringLiteral("typosizevaluelist"), &TXMLObjectCreator::CreateTypoSizeValue);
    return s;
}

// An instance joins a pair of sortament and material with one of the sortament's sizes. Pair and
// size must exist already; neither is created here.
om::Object* TXMLObjectCreator::CreateSortamentEx(pugi::xml_node node) {
    om::Object* sortament = Resolve(node, QStringLiteral("Sortament"));
    if (!ok()) return nullptr;
    om::Object* material = Resolve(node, QStringLiteral("Material"));
    if (!ok()) return nullptr;
    auto* s = ModelCast<TSortament>(sortament);
    auto* m = ModelCast<TMaterial>(material);
    TSortamentMaterial* pair = s && m ? FindSortamentMaterial(s, m) : nullptr;
    if (!pair) {
        fail(120, kMaterialMissing.arg(nameAndDocumentOf(material), nameAndDocumentOf(sortament)));
        return nullptr;
    }
    QString item, code;
    // Here "typosizevalue" is the text of the size and not a reference, so it is searched among
    // the sizes of the sortament.
    if (!Text(node, "typosizevalue", 255, item) || !Text(node, "code", 50, code)) return nullptr;
    TTypoSizeValue* size = s->GetTypoSizeValueByItemValue(item);
    if (!size) {
        fail(120, kTypoSizeMissing.arg(nameAndDocumentOf(sortament), item));
        return nullptr;
    }
    // Created after the checks, so none of the failures above leaves an object to be deleted.
    auto* instance = system().create<TSortamentEx>();
    instance->setSortamentMaterial(pair);
    instance->setTypoSizeValue(size);
    instance->setCode(code);
    CreateList(node, instance, false, true, QStringLiteral("prophavingobject"), QStringLiteral("PropValue"),
               QStringLiteral("propvaluelist"), &TXMLObjectCreator::CreatePropValue);
    // As the instance names are stored.
    instance->setName(SortamentExStoredName(instance->derivedName()));
    return instance;
}

om::Object* TXMLObjectCreator::CreateGost(pugi::xml_node node) {
    QString name, title, url;
    if (!Text(node, "name", 255, name) || !Text(node, "title", 255, title) || !Text(node, "url", 255, url))
        return nullptr;
    auto* gost = system().create<TGOST>();
    gost->setName(name);
    gost->setTitle(title);
    gost->setUrl(url);
    SetDescription(node, gost);
    if (!ok()) return gost;
    // The document kinds below refer to this object by key while it is still being built, so it
    // has to be known to Resolve already.
    Remember(0, gost->derivedObjectID(), gost);
    bool any = false;
    // Each kind is a holder element with a "newobject" inside. A holder that is missing or empty
    // is skipped.
    for (const char* kind : {"gost_mat", "gost_sort", "gost_tu"}) {
        pugi::xml_node holder = child(node, kind);
        pugi::xml_node item = child(holder, "newobject");
        if (!item) continue;
        while (pugi::xml_node old = child(item, "classname")) item.remove_child(old);
        // The class follows from the holder, whatever the request wrote; old elements had to go
        // because the first one would be read. The same is done for the link to the document.
        item.append_child("classname").append_child(pugi::node_pcdata).set_value(kind);
        while (pugi::xml_node old = child(item, "gost")) item.remove_child(old);
        item.append_child("gost").append_child("objectid").append_child(pugi::node_pcdata).set_value(
            gost->derivedObjectID().toUtf8().constData());
        om::Object* proxy = nullptr;
        if (CheckElement(item)) proxy = CreateObject(item);
        // One kind that fails takes the whole document with it, including kinds already made.
        if (!ok()) return gost;
        if (proxy) any = true;
    }
    if (!any && ok()) {
        // Copied before Forget deletes the object, as the message needs the name afterwards.
        const QString documentName = gost->name();
        Forget(gost);
        fail(120, kNoDocumentKind.arg(documentName));
        return nullptr;
    }
    return gost;
}

om::Object* TXMLObjectCreator::CreateDocumentKind(pugi::xml_node node, const QString& className) {
    // The numbers 1, 2 and 4 are compared with groupType below. Any class other than the first two
    // counts as GOST_TU, so CreateObject must send nothing else here.
    const int kind = className.compare(u"GOST_Mat", Qt::CaseInsensitive) == 0 ? 1
                     : className.compare(u"GOST_SORT", Qt::CaseInsensitive) == 0 ? 2 : 4;
    auto* gost = ModelCast<TGOST>(Resolve(node, QStringLiteral("GOST")));
    if (!ok() || !gost) return nullptr;
    om::Object* existing = kind == 1 ? static_cast<om::Object*>(gost->gost_Mat())
                           : kind == 2 ? static_cast<om::Object*>(gost->gost_Sort())
                                       : static_cast<om::Object*>(gost->gost_TU());
    // A document holds at most one object of each kind.
    if (existing && !existing->isDeleted()) {
        fail(120, kDocumentExists);
        return nullptr;
    }
    om::Object* proxy = system().create(className);
    proxy->set(u"gost", om::Value(static_cast<om::Object*>(gost)));
    // The name comes from the document; a "name" in the request is not read.
    proxy->set(u"name", om::Value(gost->name()));
    om::Object* group = Resolve(node, QStringLiteral("GostGroup"), QStringLiteral("./partof"));
    if (!ok()) return proxy;
    if (group) {
        // The group must be for the same kind: a GOST_Sort, with kind 2, is refused in a group of
        // type 1.
        if (group->get(u"groupType").toInt() != kind) {
            fail(120, kBadDocumentGroup.arg(displayOf(proxy)));
            return proxy;
        }
    } else {
        for (om::Object* root : Candidates(QStringLiteral("GostGroup"), QStringLiteral("PARTOF = -1")))
            if (!root->isDeleted() && !root->get(u"partOf").toObject() && root->get(u"groupType").toInt() == kind) {
                group = root;
                break;
            }
        if (!group) {
            fail(120, kBadDocumentGroup.arg(displayOf(proxy)));
            return proxy;
        }
    }
    proxy->set(u"partOf", om::Value(group));
    return proxy;
}

om::Object* TXMLObjectCreator::CreatePropDef(pugi::xml_node node) {
    auto* def = ModelCast<TPropDef>(CreateTreeElement(node, QStringLiteral("PropDef")));
    if (!ok() || !def) return def;
    bool number = false;
    int type = TextOr(node, "proptype", 255).trimmed().toInt(&number);
    if (!ok()) return def;
    // Text that is not a number would read as 0, which is a valid type, so it is moved out of the
    // range.
    if (!number) type = -1;
    om::Object* domain = def->propDefDomain();
    // Types 0 to 5 are allowed in general, 0 to 2 in the domains 1 and 3, and just 1 in domain 2.
    // Type 4 therefore passes in domain 0 and fails in the other three.
    bool allowed = type >= 0 && type <= 5;
    if (domain && (domain == space_->GetPropDefDomain(1) || domain == space_->GetPropDefDomain(3)))
        allowed = type >= 0 && type <= 2;
    if (domain && domain == space_->GetPropDefDomain(2)) allowed = type == 1;
    if (!allowed) {
        fail(120, kBadPropType.arg(def->name()));
        return def;
    }
    // Has to be set before the item list is read, because CreatePropDefEnumItem looks at the type
    // of its definition.
    def->setPropType(type);
    QString code, entity;
    if (!Text(node, "code", 50, code)) return def;
    // Without a code the definition takes the start of its name, cut to the 50 characters a code
    // may have.
    def->setCode(code.isEmpty() ? def->name().left(50) : code);
    if (type == 0) {
        if (!Text(node, "mentityreference", 35, entity)) return def;
        def->setMEntityReference(entity);
    }
    // Definitions of these two types choose from items and are refused if no item is created.
    if (type == 1 || type == 4)
        CreateList(node, def, true, false, QStringLiteral("propdef"), QStringLiteral("PropDefEnumItem"),
                   QStringLiteral("itemlist"), &TXMLObjectCreator::CreatePropDefEnumItem);
    return def;
}

om::Object* TXMLObjectCreator::CreatePropDefEnumItem(pugi::xml_node node) {
    auto* def = ModelCast<TPropDef>(Resolve(node, QStringLiteral("PropDef")));
    if (!ok() || !def) return nullptr;
    const int type = def->propType();
    if (type != 1 && type != 4) {
        fail(120, kBadPropType.arg(def->name()));
        return nullptr;
    }
    om::Object* item = system().create(u"PropDefEnumItem");
    item->set(u"propDef", om::Value(static_cast<om::Object*>(def)));
    // For type 1 "itemvalue" is the value itself and "description" a real description. For type 4
    // "itemvalue" is a code of up to 8 characters, and "description" supplies the value.
    if (type == 1) {
        QString value;
        if (!Text(node, "itemvalue", 80, value)) return item;
        item->set(u"itemValue", om::Value(value));
        SetDescription(node, item);
    } else {
        QString code, value;
        if (!Text(node, "itemvalue", 8, code)) return item;
        item->set(u"code", om::Value(code));
        if (!Text(node, "description", 80, value)) return item;
        // Without a description the code serves as the value too: "A1" alone gives code "A1" and
        // value "A1".
        if (value.isEmpty() && !Text(node, "itemvalue", 80, value)) return item;
        item->set(u"itemValue", om::Value(value));
    }
    return item;
}

// The numbers of a value as the value dialog takes them: a range from its minimum up, a tolerance from its lower
// deviation up, and each number the value stores finite in the basic unit it is stored in (1e308 g/cm³ is no
// density).
bool TXMLObjectCreator::NumbersStorable(const pugi::xml_node& node, const TPropValueRec& record, const QString& name) {
    // Equal ends are accepted, both here and for the deviations.
    if (record.FormatType == 2 && record.MinValue > record.MaxValue)
        return fail(120, kValueError.arg(name, QStringLiteral("Минимальное значение больше максимального.")));
    if (record.FormatType == 3 && record.DeltaLower > record.DeltaUpper)
        return fail(120, kValueError.arg(name, QStringLiteral("Нижнее отклонение больше верхнего.")));
    // The element a number the value cannot store comes from: a tolerance's ends come from its deviations.
    const char* element = nullptr;
    // The message quotes the text the client sent, so the number that failed has to be led back to
    // its element.
    switch (UnstorableNumber(record)) {
    case TRecordNumber::None: return true;
    case TRecordNumber::Origin: element = "origin"; break;
    case TRecordNumber::Min: element = record.FormatType == 3 ? "low" : "min"; break;
    case TRecordNumber::Max: element = record.FormatType == 3 ? "high" : "max"; break;
    }
    return fail(120, kNotNumber.arg(childText(node, element).trimmed()));
}

om::Object* TXMLObjectCreator::CreatePropValue(pugi::xml_node node) {
    // Values can belong to objects of several classes, so the class is taken from the reference
    // itself.
    auto* owner = ModelCast<TPropHavingObject>(Resolve(node, QString(), QStringLiteral("./prophavingobject")));
    if (!ok()) return nullptr;
    if (!owner) {
        fail(120, kNoValueOwner);
        return nullptr;
    }
    auto* def = ModelCast<TPropDef>(Resolve(node, QStringLiteral("PropDef")));
    if (!ok()) return nullptr;
    // Optional; without the element the value is created with a null context.
    auto* context = ModelCast<TContext>(Resolve(node, QStringLiteral("Context")));
    if (!ok() || !def) return nullptr;
    TPropValueRec record;
    record.PropDef = def;
    // Blank text counts as 0, so elements the format does not use can be left out. Anything else
    // has to parse as a number.
    const auto number = [this, &node](const char* name, double& into) {
        const QString text = TextOr(node, name, 255).trimmed();
        if (!ok()) return false;
        if (text.isEmpty()) {
            into = 0;
            return true;
        }
        if (!TryParseFloat(text, into)) return fail(120, kNotNumber.arg(text));
        return true;
    };
    switch (def->propType()) {
    case 0: {
        bool isNumber = false;
        int format = TextOr(node, "formattype", 255).trimmed().toInt(&isNumber);
        if (!ok()) return nullptr;
        // A missing or unreadable format means 1, while a number outside 1 to 3 is refused: "abc"
        // becomes 1, "7" fails.
        if (!child(node, "formattype") || !isNumber) format = 1;
        if (format < 1 || format > 3) {
            fail(120, kBadFormat.arg(def->name()));
            return nullptr;
        }
        record.FormatType = format;
        if (!number("origin", record.Origin) || !number("min", record.MinValue) || !number("max", record.MaxValue) ||
            !number("low", record.DeltaLower) || !number("high", record.DeltaUpper))
            return nullptr;
        const QString unit = TextOr(node, "munitreference", 255).trimmed();
        if (!ok()) return nullptr;
        // A unit is looked up only if the definition has a measurement entity; for others the
        // element has no effect.
        if (def->measurementEntity() && !unit.isEmpty()) {
            om::Object* found = space_->MeasurementManager() ? space_->MeasurementManager()->FindUnitById(unit) : nullptr;
            if (!found) {
                fail(120, kBadUnit.arg(unit));
                return nullptr;
            }
            record.MUnit = ModelCast<TMeasurementUnit>(found);
            record.Scale = 0;
        }
        // Runs after the unit is set, because whether a number can be stored depends on its size
        // in the basic unit.
        if (!NumbersStorable(node, record, def->name())) return nullptr;
        break;
    }
    case 1: {
        // Not trimmed, so blanks around the value take part in the search for the item.
        const QString value = TextOr(node, "value", 255);
        if (!ok()) return nullptr;
        TPropDefEnumItem* item = def->GetItemByValue(value);
        if (!item) {
            fail(120, kNoItem.arg(def->name(), value));
            return nullptr;
        }
        record.FormatType = 5;
        record.EnumItem = item;
        record.Text = value;
        break;
    }
    case 3: {
        const QString origin = TextOr(node, "origin", 255);
        if (!ok()) return nullptr;
        // Exactly "0" or "1" is accepted; "true" and " 1" fail.
        if (origin != u"0" && origin != u"1") {
            fail(120, kValueError.arg(def->name(), QString()));
            return nullptr;
        }
        record.FormatType = 6;
        record.Origin = origin.toInt();
        break;
    }
    default: {
        const QString value = TextOr(node, "value", 255);
        if (!ok()) return nullptr;
        if (value.isEmpty()) {
            fail(120, kValueError.arg(def->name(), QString()));
            return nullptr;
        }
        const int type = def->propType();
        // Of the definition types 2, 4 and 5 that arrive here, 2 is stored with format 4, 4 with
        // format 7 and 5 with format 8. Type 4 keeps its text in SetText, the others in Text.
        record.FormatType = type == 2 ? 4 : type == 4 ? 7 : 8;
        if (type == 4) record.SetText = value;
        else record.Text = value;
        break;
    }
    }
    TPropValue* value = owner->EnsurePropValue(def, context, record);
    // The value of a size is marked visible before the designation is brought up to date. That
    // call is made even when no value came back.
    if (auto* size = ModelCast<TTypoSizeValue>(static_cast<om::Object*>(owner))) {
        if (value) value->setVisibleAtDesignation(true);
        size->EnsureValidDesignation();
    }
    return value;
}

om::Object* TXMLObjectCreator::CreateSortamentMaterial(pugi::xml_node node) {
    auto* s = ModelCast<TSortament>(Resolve(node, QStringLiteral("Sortament")));
    if (!ok()) return nullptr;
    auto* m = ModelCast<TMaterial>(Resolve(node, QStringLiteral("Material")));
    if (!ok()) return nullptr;
    om::Object* document = Resolve(node, QStringLiteral("GOST_TU"));
    if (!ok() || !s || !m) return nullptr;
    if (FindSortamentMaterial(s, m)) {
        fail(120, kMaterialChosen.arg(s->nameAndDocument(), m->nameAndDocument()));
        return nullptr;
    }
    s->material().Add(m);
    // Adding the material is what brings the linking object into being, so it is looked up
    // afterwards to receive the document.
    TSortamentMaterial* pair = FindSortamentMaterial(s, m);
    if (pair) pair->set(u"gost_TU", om::Value(document));
    return pair;
}

om::Object* TXMLObjectCreator::CreateTypoSizeValue(pugi::xml_node node) {
    auto* s = ModelCast<TSortament>(Resolve(node, QStringLiteral("Sortament")));
    if (!ok() || !s) return nullptr;
    const std::vector<om::Object*> sizes = LivingOf(s->list(u"typoSizeValue").items());
    const QString placeholder = TranslateModelText(*s, QStringLiteral("Не настроен шаблон обозначения!"));
    // A sortament may carry a single size whose text merely says that no designation template is
    // set. It gives way to the first real size. The text is compared as translated for this model,
    // since that is how it is stored.
    if (sizes.size() == 1 && sizes.front()->get(u"itemValue").toString() == placeholder) sizes.front()->deleteObject();
    QString item;
    if (!Text(node, "itemvalue", 255, item)) return nullptr;
    // The list is read afresh because the placeholder may just have been deleted. Case is ignored
    // here, so "M10" and "m10" collide, unlike in IsDuplicate.
    for (om::Object* other : LivingOf(s->list(u"typoSizeValue").items()))
        if (other->get(u"itemValue").toString().compare(item, Qt::CaseInsensitive) == 0) {
            fail(120, kTypoSizeExists.arg(item));
            return nullptr;
        }
    TTypoSizeValue* size = AddTypoSizeValue(s, false);
    size->setItemValue(item);
    // The hidden property value repeats the text of the size and has to be kept equal to it.
    if (om::Object* hidden = size->get(u"hiddenPropValue").toObject()) hidden->set(u"textValue", om::Value(item));
    CreateList(node, size, false, true, QStringLiteral("prophavingobject"), QStringLiteral("PropValue"),
               QStringLiteral("propvaluelist"), &TXMLObjectCreator::CreatePropValue);
    return size;
}

om::Object* TXMLObjectCreator::CreateSubstitution(pugi::xml_node node) {
    // "substituteby" names the material being replaced and "substitute" the one that takes its
    // place.
    auto* target = ModelCast<TMaterial>(Resolve(node, QStringLiteral("Material"), QStringLiteral("./substituteby")));
    if (!ok()) return nullptr;
    auto* substitute = ModelCast<TMaterial>(Resolve(node, QStringLiteral("Material"), QStringLiteral("./substitute")));
    if (!ok() || !target || !substitute) return nullptr;
    if (target == substitute) {
        fail(120, kSelfSubstitute);
        return nullptr;
    }
    // The check is for this direction only: that A replaces B does not stop B from replacing A.
    if (FindSubstitution(target, substitute)) {
        fail(120, kAlreadySubstitute.arg(substitute->nameAndDocument(), target->nameAndDocument()));
        return nullptr;
    }
    target->substitutes().Add(substitute);
    return FindSubstitution(target, substitute);
}

om::Object* TXMLObjectCreator::CreateSortamentPropDef(pugi::xml_node node) {
    auto* s = ModelCast<TSortament>(Resolve(node, QStringLiteral("Sortament")));
    if (!ok()) return nullptr;
    auto* def = ModelCast<TPropDef>(Resolve(node, QStringLiteral("PropDef")));
    if (!ok() || !s || !def) return nullptr;
    TPropDefDomain* domain = def->propDefDomain();
    // Only definitions from a domain marked for sortaments can serve as a size.
    if (!domain || !domain->get(u"isSortament").toBool()) {
        fail(120, kBadSizeDomain.arg(def->name()));
        return nullptr;
    }
    for (TPropDef* present : s->propDef())
        if (present == def) {
            fail(120, kSizeExists.arg(def->name()));
            return nullptr;
        }
    s->propDef().Add(def);
    // The position of the new definition at the end of the list: the first gets 0, the third 2. It
    // is kept in the options of the link.
    const int index = int(s->propDef().Count()) - 1;
    om::Object* link = nullptr;
    for (om::Object* l : s->list(u"SortamentPropDef"))
        if (l->get(u"propDef").toObject() == def) link = l;
    if (link) link->set(u"options", om::Value(qint32(index)));
    return link;
}

// ---- duplicates ----

bool TXMLObjectCreator::IsDuplicate(om::Object* x) {
    if (!x || x->isDeleted()) return false;
    const QString name = nameOf(x);
    // Names are compared exactly, with case. The object itself and deleted ones are left out.
    const auto sameName = [&](om::Object* other) {
        return other && other != x && !other->isDeleted() && nameOf(other) == name;
    };
    bool duplicate = false;
    if (auto* m = ModelCast<TMaterial>(x)) {
        // With a document, a material's name has to be unique among the materials of that
        // document. Without one, it has to be unique among all materials that have none.
        if (TGOST_Mat* document = m->gost_Mat()) {
            for (om::Object* other : document->list(u"material")) duplicate = duplicate || sameName(other);
        } else if (names_.value(name) > 0) {
            duplicate = true;
        } else if (aheadNames_.contains(name)) {
            // The list was read before the run made changes, so name, deletion and document are
            // looked at again as they are now.
            for (om::Object* other : storedByName_.value(name))
                duplicate = duplicate || (sameName(other) && !other->get(u"gost_Mat").toObject());
        } else {
            // Everything made before the run is stored (the run's edit began with a save): the stored materials of
            // the name, then those of this run.
            const om::ClassInfo& cls = *system().typeSystem().classInfo(u"Material");
            const std::vector<om::Object*> others =
                space_->Persistence() ? space_->Persistence()->LoadWhere(cls, QStringLiteral("NAME = ?"), {name})
                                      : system().allInstances(cls);
            for (om::Object* other : others)
                duplicate = duplicate || (sameName(other) && !other->get(u"gost_Mat").toObject());
        }
        // Unsaved changes from before the run are in neither the catalog nor the counts, so they
        // are searched separately.
        if (!duplicate && pending_ && !m->gost_Mat()) {
            std::vector<om::Object*> changed;
            AddPending(*system().typeSystem().classInfo(u"Material"), changed);
            for (om::Object* other : changed)
                duplicate = duplicate || (sameName(other) && !other->get(u"gost_Mat").toObject());
        }
    } else if (auto* s = ModelCast<TSortament>(x)) {
        // Sortaments clash when document, name and processing agree; the same name with another
        // processing is allowed.
        if (TGOST_SORT* document = s->gost_SORT())
            for (om::Object* other : document->list(u"sortament"))
                duplicate = duplicate || (sameName(other) && other->get(u"processing").toObject() ==
                                                                 static_cast<om::Object*>(s->processing()));
    } else if (x->isA(u"GOST")) {
        for (om::Object* other : Candidates(QStringLiteral("GOST"), QStringLiteral("NAME = ?"), {name}))
            duplicate = duplicate || sameName(other);
    } else if (x->isA(u"AbsTreeLeaf") && !x->isA(u"GOST_Proxy")) {
        // Leaves are compared with the leaves of their group, so a group of the same name beside
        // them is no duplicate.
        if (om::Object* group = x->get(u"partOf").toObject())
            for (om::Object* other : group->list(u"parts"))
                duplicate = duplicate || (other && other->isA(u"AbsTreeLeaf") && sameName(other));
    } else if (x->isA(u"AbsTreeNode")) {
        if (om::Object* group = x->get(u"partOf").toObject()) {
            for (om::Object* other : group->list(u"parts"))
                duplicate = duplicate || (other && other->isA(u"AbsTreeNode") && sameName(other));
        } else {
            // Groups at the top have no parent to list them and are searched by class and name.
            // Property groups clash only within their domain.
            om::Object* domain = x->isA(u"PropDefGroup") ? x->get(u"propDefDomainNative").toObject() : nullptr;
            for (om::Object* other : Candidates(x->classInfo().name, QStringLiteral("NAME = ?"), {name}))
                duplicate = duplicate || (sameName(other) && !other->get(u"partOf").toObject() &&
                                          (!domain || other->get(u"propDefDomainNative").toObject() == domain));
        }
    } else if (auto* size = ModelCast<TTypoSizeValue>(x)) {
        if (TSortament* s = size->sortament())
            for (om::Object* other : s->list(u"typoSizeValue"))
                duplicate = duplicate || (other != x && !other->isDeleted() &&
                                          other->get(u"itemValue").toString() == size->itemValue());
    } else if (auto* item = ModelCast<TPropDefEnumItem>(x)) {
        if (om::Object* def = x->get(u"propDef").toObject()) {
            const bool enumeration = def->get(u"propType").toInt() == 1;
            // Items of type 1 are told apart by their value, the others by their code; two codes
            // with the same text may stand side by side.
            const char16_t* member = enumeration ? u"itemValue" : u"code";
            for (om::Object* other : def->list(u"items"))
                duplicate = duplicate || (other != x && !other->isDeleted() &&
                                          other->get(member).toString() == item->get(member).toString());
        }
    } else if (auto* instance = ModelCast<TSortamentEx>(x)) {
        duplicate = FindDuplicateSortamentEx(instance) != nullptr;
    }
    if (duplicate) {
        fail(100, kExists.arg(displayOf(x)));
        return true;
    }
    if (x->isA(u"Material") || x->isA(u"SortamentEx")) {
        const QString code = x->get(u"code").toString();
        if (!code.isEmpty()) {
            // The object's own code is not counted yet, so a count above zero means another object
            // of this run has it.
            bool used = codes_.value(code) > 0;
            if (!used && aheadCodes_.contains(code)) {
                // The code was read ahead, so a miss here means it is not stored and the query
                // below is spared.
                used = storedCodes_.contains(code);
            } else if (!used) {
                om::Object* other = FindObjectByCode(system(), x->isA(u"Material"), code);
                used = other && other != x && !other->isDeleted();
            }
            if (used) {
                fail(102, kCodeExists.arg(code));
                return true;
            }
        }
    }
    return false;
}

// ---- the request ----

void RequestCreateObjectByXml(TComRequestEvaluator& e) {
    // Entry point of the request: takes the "xml" parameter, runs a creator and passes on either
    // its error or the created objects.
    TBOParams& p = e.Params();
    p.AddParam(QStringLiteral("xml"), kParamRequired, ptText);
    if (!p.ValidateAll()) return;
    TXMLObjectCreator creator(e);
    int code = 0;
    QString message;
    creator.Execute(p.Items(0)->Value.toString(), code, message);
    if (code != 0) {
        p.AddError(code, message);
        return;
    }
    // Only the objects the request named at its top level are answered. Those made inside
    // references or lists are not in Objects().
    for (om::Object* object : creator.Objects())
        AddObjectAnswer(object, *e.GetResponse()->Objects(), nullptr, nullptr, nullptr, 0);
    // Failed items of a list are told to the client beside the created objects, one message to a
    // line with the item's number in front.
    if (!creator.Messages().isEmpty())
        e.GetResponse()->Attributes()->AttributeByName(QStringLiteral("ErrorMessages"))
            ->SetAsString(creator.Messages().join(u'\n'));
}

}  // namespace materials
