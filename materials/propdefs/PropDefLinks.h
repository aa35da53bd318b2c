#pragma once
// What uses a property definition ("Объекты с указанным свойством"): the objects with a value of it, the pairs of
// objects with a value of it, the sortaments that size by it, the coatings whose assignments use its items and the
// owners of designation patterns that show it; and the deletion of the definition ("Удаление объекта"), refused
// while designation patterns use it. TPropDefLinksLogic decides, TfrmPropDefProperties shows the lists.
//
//   ShowPropDefLinks(space, propDef, /*deleteMode*/ true, 9, icon);

#include "materials/catalog/core/ExpressionListModel.h"

#include <QDialog>
#include <QIcon>

#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace materials {

class TPropDefLinksLogic {
public:
    enum TPage { lpObjects = 0, lpPairs = 1, lpPatterns = 2 };

    TPropDefLinksLogic(TCatalogSpace& space, om::Object* propDef, bool deleteMode);

    om::Object* PropDef() const { return propDef_; }
    bool DeleteMode() const { return deleteMode_; }
    int DomainKind() const { return domainKind_; }
    TExpressionListModel& List(int page) const { return *lists_[size_t(page)]; }
    bool PageVisible(int page) const;
    QString PageCaption(int page) const;
    bool TabsVisible() const;
    bool PairKindVisible() const { return domainKind_ != 3 && domainKind_ != 4; }
    // The rows of every page shown.
    int Count() const;
    bool UsedByPatterns() const { return List(lpPatterns).Count() > 0; }
    QString Caption() const;
    bool OkVisible() const { return deleteMode_ && !UsedByPatterns(); }
    QString CancelCaption() const;
    // "Свойство не может быть удалено!" in delete mode when patterns use the definition.
    bool RefusalVisible() const { return deleteMode_ && UsedByPatterns(); }

    // What happens before any window: information without rows says so; deletion without any use goes straight to
    // the deletion check, a used coating definition asks the coating question. True when the window is to be shown.
    bool Prepare();
    // "O&K": the deletion check without a further question; true when the definition went.
    bool Delete();
    bool Deleted() const { return deleted_; }

    // The object of a row: on the pairs page the left or right object by the column, else none.
    om::Object* ObjectAt(int page, int row, int column) const;
    static bool CanAddToSelected(om::Object* object);

private:
    void Fill();
    void DeleteCoatingDefinition();

    TCatalogSpace& space_;
    om::Object* propDef_;
    bool deleteMode_;
    int domainKind_ = -1;
    std::unique_ptr<TExpressionListModel> lists_[3];
    bool deleted_ = false;
};

class TfrmPropDefProperties : public QDialog {
    Q_OBJECT
public:
    TfrmPropDefProperties(TPropDefLinksLogic& logic, int helpContext, const QIcon& icon, QWidget* parent = nullptr);

    QTabWidget* Pages() const { return pages_; }
    QTableView* View(int page) const { return views_[page]; }
    QPushButton* OkButton() const { return btnOk_; }
    QLabel* Refusal() const { return lbRefusal_; }
    om::Object* SelectedObject() const;
    // "Подробнее..." and "Включить в избранное".
    QAction* InformAction() const { return inform_; }
    QAction* FavouriteAction() const { return favourite_; }

private:
    void UpdateActions();


    TPropDefLinksLogic& logic_;
    QTabWidget* pages_ = nullptr;
    QTableView* views_[3] = {};
    QPushButton* btnOk_ = nullptr;
    QLabel* lbRefusal_ = nullptr;
    QAction* inform_ = nullptr;
    QAction* favourite_ = nullptr;
    int helpContext_;
};

void ShowPropDefLinks(TCatalogSpace& space, om::Object* propDef, bool deleteMode, int helpContext, const QIcon& icon);

}  // namespace materials
