#pragma once
// The behaviour of the codification setup (TfrmCodificationSetup, "Настройка кодификатора"): the attributes of the
// topics with their values, the tables, the templates with their ordered items, and the commands of each list; the
// whole setup is one undo block, committed with OK and taken back otherwise.

#include "materials/catalog/core/ExpressionListModel.h"

#include <QAction>
#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace materials {

// The lists of the setup, in the order of their grids.
enum TSetupList : int { slAttributes = 0, slAttributeValues, slTables, slTemplates, slTemplateItems };

// The windows the setup opens (registered in the catalog space's registry, CodificationWindows.h).
struct TSetupWindows {
    std::function<om::Object*(TCatalogSpace&, int mode, om::Object* element)> Attribute;
    std::function<om::Object*(TCatalogSpace&, bool update, om::Object* attribute, om::Object* value)> AttributeValue;
    std::function<om::Object*(TCatalogSpace&, int mode, om::Object* element)> Table;
    std::function<om::Object*(TCatalogSpace&, int mode, om::Object* element)> Template;
    std::function<om::Object*(TCatalogSpace&, int mode, om::Object* codeTemplate, om::Object* item)> TemplateItem;
    std::function<bool(TCatalogSpace&, om::Object* element)> Delete;
    std::function<void(TCatalogSpace&, om::Object* table)> TableCodes;
    std::function<void(TCatalogSpace&)> TypoSizeCodes;
};

class TCodificationSetupLogic : public QObject {
    Q_OBJECT
public:
    explicit TCodificationSetupLogic(TCatalogSpace& space, QObject* parent = nullptr);
    ~TCodificationSetupLogic() override;

    TCatalogSpace& Space() const { return space_; }
    TExpressionListModel& List(int list) { return *lists_[size_t(list)]; }
    void SetFocusedList(int list);
    void SetFocusedRow(int list, int row);
    om::Object* Focused(int list) const;
    QAction* Action(const QString& name) const;
    const QList<QAction*>& Actions() const { return actions_; }
    void UpdateActions();

    // The window opens: the undo block starts. OK commits it; a close without OK asks to discard changes and
    // takes them back (false: the window stays open).
    void Start();
    void Confirm();
    bool CloseQuery();
    bool Running() const { return started_; }

    // Template items: moved one position up or down (their numbers swapped).
    void MoveItem(int delta);
    // A new item at the last position; its template's coded instances take their typo-size codes.
    void NewItem();
    void DeleteItem();

    std::function<void(int list, om::Object*)> OnFocus;  // the list's grid focuses the object

private:
    QAction* Make(const char* name, const QString& caption, const QString& key = {});
    void Edit(int list, int mode);
    void DeleteFocused(int list);
    void Refresh();

    TCatalogSpace& space_;
    std::array<std::unique_ptr<TExpressionListModel>, 5> lists_;
    std::array<int, 5> rows_{-1, -1, -1, -1, -1};
    int focusedList_ = slAttributes;
    QList<QAction*> actions_;
    bool started_ = false;
};

}  // namespace materials
