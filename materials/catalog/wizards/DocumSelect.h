#pragma once
// The document selection (TfrmDocumSelect): a document section (a document proxy) of one kind from the document
// tree, or a new one made in place.
//
//   om::Object* proxy = SelectDocument(space, current, QStringLiteral("GOST_TU"), QStringLiteral("Выбор документа"));

#include "materials/catalog/wizards/TreeSelect.h"

namespace materials {

// The group type of a proxy class: GOST_Mat 1, GOST_SORT 2, GOST_TU 4, any other 0.
int DocumentGroupTypeOf(const QString& proxyClass);

class TDocumSelectLogic : public TTreeSelectLogic {
    Q_OBJECT
public:
    TDocumSelectLogic(TCatalogSpace& space, int groupType, QObject* parent = nullptr);

    om::Object* InitialProxy = nullptr;
    void FormShow();
    void UpdateActions() override;
    bool Select();
    om::Object* Chosen() const { return chosen_; }
    // "Создать новый документ...": the document wizard in the focused group (the focused proxy's group).
    void AddDocument();
    void AddGroup();
    void Inform();

    QAction* ActionSelect() const { return actionSelect_; }
    QAction* ActionAddDocum() const { return actionAddDocum_; }
    QAction* ActionAddGroup() const { return actionAddGroup_; }
    QAction* ActionInform() const { return actionInform_; }
    QAction* ActionFullCollapse() const { return actionFullCollapse_; }

private:
    om::Object* chosen_ = nullptr;
    QAction* actionSelect_ = nullptr;
    QAction* actionAddDocum_ = nullptr;
    QAction* actionAddGroup_ = nullptr;
    QAction* actionInform_ = nullptr;
    QAction* actionFullCollapse_ = nullptr;
};

class TfrmDocumSelect : public TfrmTreeSelect {
    Q_OBJECT
public:
    TfrmDocumSelect(TCatalogSpace& space, int groupType, QWidget* parent = nullptr);
    TDocumSelectLogic& Logic() const { return static_cast<TDocumSelectLogic&>(BaseLogic()); }

protected:
    void FormShow() override { Logic().FormShow(); }
};

// The chosen document proxy, none when cancelled. ProxyClass "GOST_Mat", "GOST_SORT" or "GOST_TU" shows the
// groups of type 1, 2 or 4.
om::Object* SelectDocument(TCatalogSpace& space, om::Object* focus, const QString& proxyClass, const QString& caption);

}  // namespace materials
