#pragma once
// The classifier of materials by code (TfrmCodification2): the tree of codification groups beside the grid of the
// current group's coded objects, a toolbar and a menu of its commands, and two status lines (the completeness state
// of the focused object, the path of the selection). One window per process; each run binds it to the caller's
// catalog space.
//
//   om::Object* chosen = ExecuteCodeClassifier(space, true, "C" + code, 0, nullptr);
//   const auto& all = GetCodeClassifierForm(space)->Logic().Result();

#include "materials/modules/codification/CodeClassifierLogic.h"
#include "materials/modules/codification/CodificationTreeForm.h"

namespace materials {

class TfrmCodification2 : public TCodificationTreeForm<TCodeClassifierLogic> {
    Q_OBJECT
public:
    explicit TfrmCodification2(TCatalogSpace& space, QWidget* parent = nullptr);

    QTableView* Grid() const { return grid_; }
    QLabel* PathLabel() const { return path_; }

protected:
    void DoShow() override;
    void DoClose() override;
    void ShowState() override;

private:
    void GridChanged();

    QTableView* grid_ = nullptr;
    QLabel* path_ = nullptr;
};

// The single window, made on first use and bound to the space (a window of another space is made again).
TfrmCodification2* GetCodeClassifierForm(TCatalogSpace& space);
// A modal run: choosing (select mode) or browsing, from the start text ("C" + code, "L" + location), with the
// caller's way to show a location in the catalog. None when the window is open already; else the first chosen
// object (the window's result list holds them all). A caller window (an X11 window id of another program, 0 for
// none) keeps the window above it.
om::Object* ExecuteCodeClassifier(TCatalogSpace& space, bool selectMode, const QString& startText, qint64 callerWindow,
                                  std::function<bool(const QString&)> showInCatalog);

}  // namespace materials
