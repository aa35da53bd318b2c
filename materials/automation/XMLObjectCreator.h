#pragma once
// Catalog objects made from one XML text sent by another program ("createobjectbyxml"): groups, materials,
// sortaments with their materials, defining sizes and typo-sizes, sortament instances, documents, property
// definitions with their items, property values and substitutes.
//
//   TXMLObjectCreator creator(evaluator);
//   int code = 0; QString message;
//   creator.Execute(xml, code, message);          // 0: creator.Objects() holds what was made, saved
//
// The text is one "newobject" (one object) or "objects" (a list of "newobject" items, each made on its own: an item
// that fails leaves nothing of itself and is named in Messages() as "(<index>) - <message>"). References name an
// existing object ("objectid") or make one in place ("newobject"). Everything of one run is one edit of the object
// space: saved when the run (or the last item of a list) succeeds, rolled back otherwise.
//
// The text is read without a document type (a DOCTYPE is refused: no entities of any kind are expanded), at most
// kMaxXmlLength characters, "newobject" nested at most kMaxNesting deep and elements at most kMaxDepth deep;
// beyond them: 120 "Неверная страктура XML". A description "file" is read only from the import folder of the
// user's configuration (DescriptionImportFolder), a regular file of at most kMaxDescriptionFileSize bytes.

#include "materials/foundation/Exception.h"
#include "materials/model/BusinessModel.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <exception>
#include <map>
#include <vector>

namespace pugi {
class xml_node;
}

namespace materials {

class TComRequestEvaluator;
class TObjectSpace;
struct TPropValueRec;

class TXMLObjectCreator {
public:
    static constexpr qsizetype kMaxXmlLength = 16 * 1024 * 1024;
    static constexpr int kMaxNesting = 16;
    static constexpr int kMaxDepth = 64;
    static constexpr qint64 kMaxDescriptionFileSize = 8 * 1024 * 1024;

    explicit TXMLObjectCreator(TComRequestEvaluator& evaluator);
    explicit TXMLObjectCreator(TObjectSpace& space);

    void Execute(const QString& xml, int& code, QString& message);
    // The top-level objects made, in order.
    const std::vector<om::Object*>& Objects() const { return objects_; }
    const QStringList& Messages() const { return messages_; }

    // Whether "classname" may name the class (without regard to case).
    static bool IsCreatableClass(const QString& name);

private:
    bool fail(int code, const QString& message);
    // A failure met on the way: a failure of the catalog is answered as every request answers it
    // (CatalogFailureAnswer), any other 1000 with its message.
    void failOnCatalog(const std::exception& error);
    bool ok() const { return code_ == 0; }
    om::System& system() const;

    bool CheckElement(const pugi::xml_node& element);
    void ProcessList(pugi::xml_node& root);
    om::Object* CreateObject(pugi::xml_node node);
    om::Object* Resolve(pugi::xml_node node, QString className, const QString& path = {});
    void CreateList(pugi::xml_node node, om::Object* owner, bool required, bool withClass, const QString& ownerLink,
                    const QString& listClass, const QString& path, om::Object* (TXMLObjectCreator::*step)(pugi::xml_node));
    bool IsDuplicate(om::Object* x);
    // The objects of the class satisfying the condition over its columns (values bound), with those of this run.
    std::vector<om::Object*> Candidates(const QString& className, const QString& condition, const QVariantList& values = {});

    // Element texts with their length limits (a longer text fails with 120).
    bool Text(const pugi::xml_node& node, const char* name, int limit, QString& value);
    QString TextOr(const pugi::xml_node& node, const char* name, int limit);

    om::Object* CreateTreeElement(pugi::xml_node node, const QString& className);
    void SetDescription(pugi::xml_node node, om::Object* object);
    om::Object* CreateMaterial(pugi::xml_node node);
    om::Object* CreateSortament(pugi::xml_node node);
    om::Object* CreateSortamentEx(pugi::xml_node node);
    om::Object* CreateGost(pugi::xml_node node);
    om::Object* CreateDocumentKind(pugi::xml_node node, const QString& className);
    om::Object* CreateGostMat(pugi::xml_node node);
    om::Object* CreateGostSort(pugi::xml_node node);
    om::Object* CreateGostTU(pugi::xml_node node);
    om::Object* CreatePropDef(pugi::xml_node node);
    om::Object* CreatePropDefEnumItem(pugi::xml_node node);
    om::Object* CreatePropValue(pugi::xml_node node);
    bool NumbersStorable(const pugi::xml_node& node, const TPropValueRec& record, const QString& name);
    om::Object* CreateSortamentMaterial(pugi::xml_node node);
    om::Object* CreateTypoSizeValue(pugi::xml_node node);
    om::Object* CreateSubstitution(pugi::xml_node node);
    om::Object* CreateSortamentPropDef(pugi::xml_node node);
    void Forget(om::Object* object);

    TObjectSpace* space_;
    std::vector<om::Object*> objects_;
    QStringList messages_;
    int code_ = 0;
    QString message_;
    TDatabaseErrorWatch database_;  // database failures of the run being executed
    // What this run made, for references and for the duplicate tests: objects by the key their owner references
    // carry, names of materials without a document, codes of materials and instances. The journal lets a failed
    // list item take back what it added.
    void Remember(int kind, const QString& key, om::Object* object = nullptr);
    void ForgetSince(size_t mark);
    std::map<QString, om::Object*> made_;
    QHash<QString, int> names_;
    QHash<QString, int> codes_;
    std::vector<std::pair<int, QString>> journal_;
    // Read ahead for a list in a few statements: the stored materials of the names and the stored codes of the
    // codes the list's materials and instances carry; and the stored objects references named, by class and key.
    void ReadAhead(const pugi::xml_node& root);
    QSet<QString> aheadNames_;
    QHash<QString, std::vector<om::Object*>> storedByName_;
    QSet<QString> aheadCodes_;
    QSet<QString> storedCodes_;
    std::map<std::pair<QString, QString>, om::Object*> found_;
    // Whether changes not yet saved may stand beside the run's (the run began inside an open edit): the duplicate
    // tests then look at the changed objects in memory too.
    bool pending_ = false;
    void AddPending(const om::ClassInfo& cls, std::vector<om::Object*>& into) const;
};

// The folder description files are read from: "Import" in the folder of the user's configuration.
QString DescriptionImportFolder();

// "createobjectbyxml" and "createorupdateobjectbyxml".
void RequestCreateObjectByXml(TComRequestEvaluator& e);

}  // namespace materials
