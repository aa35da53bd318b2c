#pragma once
// The behaviour of the code assignment (TfrmCodificationObjectForm, "Назначение кода"): one page per template item
// that applies to the coded object, each showing what the piece depends on and the piece's code; the choice of a
// piece's code in the table codes or the typo-size codes; the object's full code stored in its own code on OK. The
// whole assignment is one undo block, taken back on cancel.

#include "materials/catalog/core/CatalogSpace.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace materials {

class TCodificationObject;
class TCodificationTemplateItem;
class TCodificationCode;

// One row of a page: a caption, the value shown, the object it refers to (none: drawn red, except the code row).
struct TCodeAssignmentRow {
    QString Name;
    QString Value;
    om::Object* Reference = nullptr;
    bool IsCode = false;
};

// The page of one template item (TfrmCodificationObjectFormBase).
class TCodeItemPage {
public:
    TCodeItemPage(TCatalogSpace& space, om::Object* native, TCodificationTemplateItem* item);

    TCodificationTemplateItem* Item() const { return item_; }
    om::Object* SubObject() const { return sub_; }
    QString Caption() const;
    QString CodeCaption() const;
    // The code the object has for the item; none while the piece has no code.
    TCodificationCode* CurrentCode() const;
    // Whether a code may be chosen (a profile item of an instance without shape has none).
    bool CanChoose() const { return chooseEnabled_; }
    // The rows, read again from the object.
    std::vector<TCodeAssignmentRow> Rows() const;
    // Makes the code the object's code for the item.
    void Attach(TCodificationCode* code);

private:
    TCatalogSpace& space_;
    om::Object* native_;
    TCodificationTemplateItem* item_;
    om::Object* sub_ = nullptr;
    bool chooseEnabled_ = true;
};

// The windows the assignment opens for a choice (registered in the catalog space's registry,
// CodificationWindows.h): the table codes of a sub-object (the chosen code, none), the typo-size codes of a
// codification object.
struct TCodeChoiceWindows {
    std::function<om::Object*(TCatalogSpace&, om::Object* table, om::Object* subObject, om::Object* preselect)> TableCodes;
    std::function<void(TCatalogSpace&, om::Object* codificationObject)> TypoSizeCodes;
};

class TCodeAssignmentLogic {
public:
    // Opens the undo block and makes the object's codification object in the group (kept when it is coded there).
    TCodeAssignmentLogic(TCatalogSpace& space, om::Object* native, om::Object* group, const QString& proposedName);
    ~TCodeAssignmentLogic();
    TCodeAssignmentLogic(const TCodeAssignmentLogic&) = delete;
    TCodeAssignmentLogic& operator=(const TCodeAssignmentLogic&) = delete;

    TCatalogSpace& Space() const { return space_; }
    om::Object* Native() const { return native_; }
    TCodificationObject* Coded() const { return coded_; }
    const std::vector<std::unique_ptr<TCodeItemPage>>& Pages() const { return pages_; }
    // The page tabs show with more than one template item.
    bool TabsVisible() const;

    // The header: the object's name, its code by the codifier, its own code, the group's code.
    QString ObjectName() const;
    QString CodifierCode() const;
    QString OwnCode() const;
    QString GroupCode() const;

    // The code choice of a page; true when a code was taken.
    bool Choose(int page);
    bool CanConfirm() const;
    // OK: the object's full code into its own code, the block committed. Cancel: the block taken back.
    void Confirm();
    void Cancel();
    bool Confirmed() const { return confirmed_; }

private:
    TCatalogSpace& space_;
    om::Object* native_;
    om::Object* group_;
    QString proposedName_;
    TCodificationObject* coded_ = nullptr;
    std::vector<std::unique_ptr<TCodeItemPage>> pages_;
    bool started_ = false;
    bool finished_ = false;
    bool confirmed_ = false;
    int deletionListener_ = 0;
};

}  // namespace materials
