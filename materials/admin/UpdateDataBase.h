#pragma once
// The database version check and the update of older catalogs. Every interactive start reads the version stamp
// while the object space connects: a catalog of the current version 3.1 is used as it is; one that can be brought
// up to date is shown in the update window with the steps it needs, which run on request; any other is refused.
//
// The steps change the catalog by SQL below the business model (and, for the later ones, through the model), in the
// form of the database behind the connection. The whole run is one transaction on the object space's connection
// (the model's saves in it are savepoints, and SQLite and PostgreSQL both roll back changes of the tables'
// structure): a failed update is rolled back and leaves the catalog as it was. No copy of the catalog is taken; one
// put back after the rollback released the catalog would undo what another program wrote in between.
//
//   space.RunDatabaseUpdate = [](TObjectSpace& s) { return RunDatabaseUpdate(s); };   // TAdminBinding does this

#include "materials/admin/SchemaDialect.h"
#include "materials/admin/UpdateDataBaseConst.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace materials {

class TCustomProgressIndicator;
class TObjectSpace;

// ---- versions ----
// The stored version of the catalog is GetDatabaseVersion's: 310 for "3.1", 300 for "3.0" (301 without the table
// CLASSIFICATIONLIBRARY), NUM * 10 + SUBNUM in the older layout, 0 when it cannot be read. Its text:
// "3.0" for 300, "3.0.1" for 301, "1.3.2" for 132, "2.1" for 210.
QString DatabaseVersionText(int version);

// The steps offered for a version: rows of the full list, or the five rows of version 3.0.1. Empty for a version
// that cannot be updated (below 1.3.3, unreadable, 3.0.2-3.0.9, above 3.1) and for the current one.
struct TOfferedSteps {
    bool List301 = false;
    std::vector<int> Rows;
};
TOfferedSteps OfferedUpdateSteps(int version);

// The decision on connect: true when the catalog is current afterwards. A catalog that cannot be updated, and one
// the user did not update, is refused with "Данная версия базы данных не поддерживается.".
bool RunDatabaseUpdate(TObjectSpace& space);

// What the update window shows while the steps run.
class TUpdateDataBaseView {
public:
    virtual ~TUpdateDataBaseView() = default;
    // Item of the offered list: unchecked (clear), partially checked (in progress), checked (done).
    virtual void ShowItem(int item, Qt::CheckState state) = 0;
    virtual void ShowProgressText(const QString& text) = 0;
    virtual void ShowBar(bool visible) = 0;
    // The position as done of total; the window lets the application process its messages first.
    virtual void SetBar(int done, int total) = 0;
    // The inner panel of long steps.
    virtual void ShowInner(bool visible, const QString& text) = 0;
    virtual void SetInnerBar(int done, int total) = 0;
};

// The update of one catalog: its state, the operations its steps share and the steps. The window drives it.
class TUpdateDataBase {
public:
    TUpdateDataBase(TObjectSpace& space, int version);
    ~TUpdateDataBase();
    TUpdateDataBase(const TUpdateDataBase&) = delete;
    TUpdateDataBase& operator=(const TUpdateDataBase&) = delete;

    int Version() const { return version_; }
    const TOfferedSteps& Offered() const { return offered_; }
    // Translated titles of the offered items, in order.
    QStringList ItemTitles() const;
    // "Обновление базы данных от версии %s до версии %s".
    QString Caption() const;

    // Runs the offered steps and, when all went well, writes the stamp "3.1"; answers whether it did. On failure
    // ErrorText holds the message and the catalog is as before the run. The model is unloaded afterwards either way.
    bool Run(TUpdateDataBaseView* view);
    const QString& ErrorText() const { return error_; }
    const QDateTime& StartTime() const { return start_; }
    const QDateTime& EndTime() const { return end_; }

    // Tests: called at the start of each step with its row number (of the list in use); may throw to make it fail.
    std::function<void(int row)> BeforeStep;

    // ---- operations (shared by the steps; public for their tests) ----
    TSchemaDialect& Schema() { return schema_; }
    // Reads the next free id into the run's counter and answers it (0 with the error text set on failure).
    int ReadNextBoldId();
    void SaveNextBoldId();
    int NextId() const { return nextId_; }
    void ReadTypeMap();
    int TypeOfClass(const QString& className) const;
    QString ClassOfType(int type) const;
    void InsertTypes(const std::vector<std::pair<QString, int>>& types);
    void DeleteTypeOfClass(const QString& className);
    void DeleteObjectsOfType(int type);
    // The registry rows of the class's type, unless another class of the catalog has that type too.
    void DeleteObjectsOfClass(const QString& className);
    void RetypeObjects(int oldType, int newType);
    void RenameType(int type, const QString& className);
    void CreateTables(const QStringList& tables, bool advanceBar = true);
    void DropTable(const QString& table, bool withClass);
    void AddColumn(const QString& table, const QString& column, const QString& type);
    void DropColumn(const QString& table, const QString& column);
    // Every row's column := value (bound).
    void SetColumn(const QString& table, const QString& column, const QVariant& value);
    // Every row's column := another column of the row.
    void CopyColumn(const QString& table, const QString& target, const QString& source);
    void MoveColumn(const QString& table, const QString& oldColumn, bool indexed, const QString& type,
                    const QString& newColumn);
    void AlterColumnType(const QString& table, const QString& column, const QString& type);
    QString FindIndexName(const QString& table, const QString& column);
    void EnsureIndex(const QString& table, const QString& column);
    void DropIndex(const QString& table, const QString& column, bool strict);
    void InsertDescription(int owner, const QString& text);
    void CopyDescriptions(const QString& table);
    void CreateDocumentGroups();
    int GroupIdOf(const QString& key) const;

    // Activates the model for a step; a failed activation fails the run with the object space's error text
    // (raises EMaterialsError), so that no later step works on a half-updated catalog. True otherwise.
    bool Load();

    // ---- steps ----
    void RunStep(int row);
    void RunStep301(int row);

private:
    friend class TUpdateStepScope;
    [[noreturn]] void Fail(const QString& message);
    // Runs work whose failure is ignored (in a savepoint, so that the run's transaction goes on).
    void Ignoring(const std::function<void()>& work);
    void Bar(int done, int total);
    void Inner(int done, int total);
    void Text(const QString& text);
    void Unload();
    void Save();
    // Bind the indicator to the window's bar (coarse).
    void BindIndicator(TCustomProgressIndicator& indicator);

    // Runs the changes of each table in order (`table` names the one in work): a failure sets "Ошибка при
    // обновлении структуры таблицы %s. %s." unless an operation set its own message; the bar advances per table.
    using TTableChanges = std::vector<std::pair<const char*, std::function<void()>>>;
    void RunTableChanges(QString& table, const TTableChanges& changes);
    void NewTables20();
    void NewTypes20();
    void CopyGroups();
    void CopyGroupTable(const QString& source, const QString& target);
    void Structure20();
    void Properties20();
    void DefinedSizeValues();
    void Documents20();
    void ObjectTypes20();
    void NewTables30(bool classificationOnly);
    void NewTypes30(bool classificationOnly);
    void Structure30(bool classificationOnly);
    void MergeClassificationKeys();
    void ObsoleteData();
    void IndexCheck();
    void Structure31();
    void DataFixes();
    void OrderSizes();
    void Applicability();
    void TUDocuments();
    void Codifier();
    void TypoSizeDesignations();

    TObjectSpace& space_;
    TSchemaDialect schema_;
    int version_;
    TOfferedSteps offered_;
    TUpdateDataBaseView* view_ = nullptr;
    QString error_;
    QDateTime start_;
    QDateTime end_;
    int nextId_ = 0;
    bool typeMapRead_ = false;
    std::map<QString, int> typeMap_;  // upper-case class name -> type
    int descriptionType_ = -1;
    std::map<QString, int> groupIds_;  // upper-case key -> id
    std::map<QString, int> definedSizes_;  // upper-case name -> property definition id
    // Kept from the obsolete data for the codifier: typo-size codes (code, typo-size id) and object-code ids.
    std::vector<std::pair<QString, int>> typoSizeCodes_;
    std::vector<int> objectCodeIds_;
};

// The update window. Shown modally by RunDatabaseUpdate; tests reach it through the hook.
class TfrmUpdateDataBase;
void SetUpdateWindowHook(std::function<void(TfrmUpdateDataBase&)> hook);

}  // namespace materials
