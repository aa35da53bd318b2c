#pragma once
// The behaviour of the analogs window "Поиск аналога" (TfrmObjectAnalogs): the source object's property values
// copied onto a temporary material "$$$_tempObject" as ticked rows, the kinds of object searched ("Искать"), the
// conditions built from the ticked rows, the search through the collectors of every ticked kind (stoppable, through
// the program's progress indicator), its results as a list and as a tree, and the conditions saved as condition
// files of the search window. The window shows it.
//
//   TObjectAnalogsLogic logic(space, material, nullptr);   // the material's values ticked, "Материалы" ticked
//   logic.SetClassTicked(aiSortaments, true);
//   logic.Search();                                      // GetProgressIndicator() reports and may stop it
//   for (om::Object* o : logic.VisibleResults()) ...

#include "materials/catalog/core/ExpressionListModel.h"
#include "materials/catalog/search/SearchConditions.h"
#include "materials/catalog/search/SearchEngine.h"
#include "materials/foundation/ProgressIndicator.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace materials {

class TCustomRegistry;

// The items of "Искать", in item order.
enum TAnalogClassItem : int {
    aiMaterials = 0,
    aiSortaments = 1,
    aiProcessings = 2,
    aiShapes = 3,
    aiDocuments = 4,
    aiSortamentEx = 5,
    aiCount = 6,
};

// A text of the analogs window through the localizer.
QString AnalogText(const QString& text);
// The model class of an item (Material, Sortament, Processing, Shape, GOST_Proxy, SortamentEx).
QString AnalogItemClass(int item);
// The item of an object's kind (its group counts too; a document or a document group is item 4); -1 for others.
int AnalogItemOf(om::Object* object);

// What the analogs window keeps between openings, beside its placement: the height of the settings panel
// ("pnSettings.Height"), the width of the object-properties panel ("pnSubProperties.Width") and whether that panel
// is shown ("ActionViewSubProperties.Checked", off until the user turns it on). A size that is missing or not
// positive (a damaged configuration) leaves the window's own size: 0 here.
struct TAnalogsSettings {
    int SettingsHeight = 0;
    int SubPropertiesWidth = 0;
    bool ViewSubProperties = false;
    // Under the registry's current key (the window's own).
    void Load(TCustomRegistry& registry);
    void Save(TCustomRegistry& registry) const;
};

class TObjectAnalogsLogic {
public:
    // Source: a property-having object, or one property value shown by Owner. The temporary material is made at
    // once (after left-over ones are deleted and pending changes saved) and deleted with the logic.
    TObjectAnalogsLogic(TCatalogSpace& space, om::Object* source, om::Object* owner = nullptr);
    ~TObjectAnalogsLogic();
    TObjectAnalogsLogic(const TObjectAnalogsLogic&) = delete;
    TObjectAnalogsLogic& operator=(const TObjectAnalogsLogic&) = delete;

    TCatalogSpace& Space() const { return space_; }
    // "Поиск аналога \"<object>\"" or "Поиск аналога \"<property>\" [<value>]".
    QString Caption() const { return caption_; }
    om::Object* TempObject() const { return temp_; }
    om::Object* SourceObject() const { return sourceObject_; }

    // The property rows: the temporary object's values but those of type 5, by property name.
    const std::vector<om::Object*>& Rows() const { return rows_; }
    bool RowTicked(int row) const;
    void SetRowTicked(int row, bool on);
    void TickAll(bool on);
    void InvertTicks();
    // A row copied from a value the source inherits, and the object that holds that value.
    bool RowInherited(int row) const;
    om::Object* RowHolder(int row) const;
    // The row's value, unit and context as the grid shows them.
    QString RowValueText(int row) const;
    // The ellipsis of a row's value: the value edited in the value dialog (on the temporary object); true when
    // the dialog was there. A row whose value the dialog deleted (another row of that property
    // overwritten in its context) leaves the rows.
    bool EditRowValue(int row);
    QString RowUnitText(int row) const;

    bool ClassTicked(int item) const { return classes_[size_t(item)]; }
    void SetClassTicked(int item, bool on) { classes_[size_t(item)] = on; }

    // The contexts anew for the ticked kinds (one of materials when none is), each with a condition per row and
    // kind of value (numbers equal, ranges overlapping; texts, enumerations, sets and Boolean values equal).
    void BuildConditions();
    const std::vector<std::unique_ptr<TSearchContext>>& Contexts() const { return contexts_; }
    // "&Найти" and "Сохранить условия поиска...": a ticked row and a ticked kind.
    bool CanFind() const;

    // The search: every ticked kind, within it every enabled condition narrowing the objects; the kinds united.
    // A stop confirmed at a progress position ends it and keeps what was gathered. "Поиск не дал результатов" for
    // nothing found.
    void Search();
    bool Searching() const { return searching_; }
    bool Stopped() const { return stopped_; }
    // "С&топ": asked ("Прервать поиск?") at the next position.
    void RequestStop() { stopRequested_ = true; }
    // The handler the window binds to the program's progress indicator while it is shown.
    bool HandleProgress(TProgressCode code, int value, const QString& text);
    // The window's part of the handler: repaint and let events through; the status text.
    std::function<void()> OnPosition;
    std::function<void(const QString&)> OnStatus;

    const TSearchList& Results() const { return results_; }
    void SetAbilityChecked(bool on) { abilityChecked_ = on; }
    bool AbilityChecked() const { return abilityChecked_; }
    // The results that pass the applicability rule; "Найдено объектов: %d" of them.
    TSearchList VisibleResults();
    QString CountText();
    // "Условия поиска изменились" while the settings differ from those of the last search, else "Поиск был
    // прерван. Не все условия учтены." after a stopped search, else nothing; Changed tells the first case.
    QString ConditionsStatus(bool* changed = nullptr);

    // The results tree: six roots (materials, sortaments, processings, shapes, documents, sortament instances).
    struct TNode {
        om::Object* Object = nullptr;
        QString Text;
        std::vector<TNode> Children;
        bool Enabled = true;
    };
    // Built on first use after a search.
    const std::vector<TNode>& Tree();
    // Root texts ("Материалы", ...).
    static QString RootText(int item);

    // The sortament-material link stands for its material.
    static om::Object* StandsFor(om::Object* current);

    // The panel settings the window restores when it opens and saves when it closes.
    TAnalogsSettings& StoredSettings() { return stored_; }
    // The object-properties panel: the values of the current result (the material of a sortament-material link),
    // its own and inherited ones, read-only; empty for a result that holds no values.
    TExpressionListModel& SubProperties() { return subProperties_; }
    void SetCurrentResult(om::Object* current);

    // Writes the conditions: one kind to the file, several to "<folder>/<name>(<kind>)<ext>" each; the files written.
    QStringList SaveConditions(const QString& fileName);

private:
    void CopyValue(om::Object* value, bool inherited, bool ticked);
    void AddConditions(TSearchContext& context, om::Object* row);
    QByteArray Settings();
    std::vector<om::Object*> TreeList();

    TCatalogSpace& space_;
    QString caption_;
    om::Object* temp_ = nullptr;
    om::Object* sourceObject_ = nullptr;
    std::vector<om::Object*> rows_;
    std::vector<om::Object*> holders_;  // by row
    std::array<bool, aiCount> classes_{};
    std::vector<std::unique_ptr<TSearchContext>> contexts_;
    TSearchList results_;
    std::optional<std::int64_t> checksum_;
    std::optional<std::vector<TNode>> tree_;
    bool searching_ = false;
    bool stopped_ = false;
    bool stopRequested_ = false;
    bool abilityChecked_ = false;
    TAnalogsSettings stored_;
    TExpressionListModel subProperties_;
};

}  // namespace materials
