/*
 * Runs the modal window in which a user picks one document section from a tree of groups.
 * SelectDocument maps a section class name to a group type; that number selects the root groups,
 * the tree kind and the FindKind of the logic object. The logic keeps the actions, enables them
 * according to the focused element and remembers the choice, which SelectDocument reads after the
 * window has been accepted. The starting section has to be set before the window is shown.
 */
#include "materials/catalog/wizards/DocumSelect.h"

#include "materials/foundation/Localizer.h"
#include "materials/model/ModelHelpers.h"

#include <QPushButton>

namespace materials {

namespace {

const QString kDocumSelectSection = QStringLiteral("TfrmDocumSelect");
constexpr int kDocumSelectHelp = 19;

// Type 2 gives tkGostSort, type 4 gives tkGostTU and anything else, 0 included, gives tkGostMat.
// The root filter still uses the number as passed, so type 0 looks for groups whose groupType is
// 0.
TTreeDescription DocumSelectTree(int groupType) {
    TTreeDescription t;
    t.Name = QStringLiteral("btv");
    t.Kind = groupType == 2 ? tkGostSort : groupType == 4 ? tkGostTU : tkGostMat;
    // Only groups without a parent are roots here; nested ones come in through the parts
    // expression below, so dropping the partOf condition would list them twice.
    t.RootExpression =
        QStringLiteral("GostGroup.allInstances->select((groupType=%1) and (partOf=nil))->orderby(name)").arg(groupType);
    TNodeDescription group;
    group.Name = group.ContextClass = QStringLiteral("GostGroup");
    TTreePart subgroups, proxies;
    subgroups.Expression = QStringLiteral("parts->filterOnType(GostGroup)->orderby(name)");
    // Sections have their own part because they sort by the name of the linked document, in line
    // with the text shown for them.
    proxies.Expression = QStringLiteral("parts->filterOnType(GOST_Proxy)->orderby(gost.name)");
    group.Parts = {subgroups, proxies};
    group.Text = QStringLiteral("name");
    TNodeDescription proxy;
    proxy.Name = proxy.ContextClass = QStringLiteral("GOST_Proxy");
    proxy.Text = QStringLiteral("gost.nameAndTitle");
    t.Descriptions = {group, proxy};
    return t;
}

}  // namespace

// Case is ignored, so "gost_tu" gives 4 just as "GOST_TU" does.
int DocumentGroupTypeOf(const QString& proxyClass) {
    if (proxyClass.compare(u"GOST_Mat", Qt::CaseInsensitive) == 0) return 1;
    if (proxyClass.compare(u"GOST_SORT", Qt::CaseInsensitive) == 0) return 2;
    if (proxyClass.compare(u"GOST_TU", Qt::CaseInsensitive) == 0) return 4;
    return 0;
}

TDocumSelectLogic::TDocumSelectLogic(TCatalogSpace& space, int groupType, QObject* parent)
    : TTreeSelectLogic(space, DocumSelectTree(groupType), parent) {
    // Unlike the tree kind, where type 0 falls in with type 1, an unmatched type has its own value
    // here, 21.
    FindKind = groupType == 1 ? 22 : groupType == 2 ? 23 : groupType == 4 ? 24 : 21;
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Выбрать"), kDocumSelectSection,
                               QStringLiteral("Ctrl+Return"));
    actionAddDocum_ = MakeAction("ActionAddDocum", QStringLiteral("Создать новый документ..."), kDocumSelectSection,
                                 QStringLiteral("Ins"));
    actionAddGroup_ = MakeAction("ActionAddGroup", QStringLiteral("Создать новую группу..."), kDocumSelectSection, {});
    actionInform_ = MakeAction("ActionInform", QStringLiteral("Подробнее..."), kDocumSelectSection, QStringLiteral("F3"));
    actionFullCollapse_ = MakeAction("ActionFullCollapse", QStringLiteral("Свернуть дерево"), kDocumSelectSection, {});
    // Select() stores the choice before OnAccept runs, so Chosen() is already filled when the
    // window is told to accept. With a group focused nothing happens.
    connect(actionSelect_, &QAction::triggered, this, [this] {
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionAddDocum_, &QAction::triggered, this, [this] { AddDocument(); });
    connect(actionAddGroup_, &QAction::triggered, this, [this] { AddGroup(); });
    connect(actionInform_, &QAction::triggered, this, [this] { Inform(); });
    connect(actionFullCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    UpdateActions();
}

// Focus moves first, since the enabled states are worked out from the element that is current
// afterwards.
void TDocumSelectLogic::FormShow() {
    ShowObject(InitialProxy);
    UpdateActions();
}

void TDocumSelectLogic::UpdateActions() {
    om::Object* current = CurrentElement();
    actionSelect_->setEnabled(IsKindOf(current, u"GOST_Proxy"));
    // A new document needs a focused element to place it by and a registered wizard for
    // GOST_Proxy; without either the action stays disabled.
    actionAddDocum_->setEnabled(current && bool(RegisteredLeafWizard(space_, QStringLiteral("GOST_Proxy"))));
    actionAddGroup_->setEnabled(current != nullptr);
    actionInform_->setEnabled(current != nullptr);
    actionFullCollapse_->setEnabled(true);
}

// Returns false for a group or for no focus and leaves an earlier choice as it was.
bool TDocumSelectLogic::Select() {
    om::Object* current = CurrentElement();
    if (!IsKindOf(current, u"GOST_Proxy")) return false;
    chosen_ = current;
    return true;
}

// The wizard is looked up again at the time of the call, so this does nothing when none is
// registered. The states are refreshed afterwards because the focus may have moved.
void TDocumSelectLogic::AddDocument() {
    if (const TLeafWizard wizard = RegisteredLeafWizard(space_, QStringLiteral("GOST_Proxy")))
        NewLeafInTree(space_, *this, wizard, true);
    UpdateActions();
}

void TDocumSelectLogic::AddGroup() {
    NewGroupLikeSelected(space_, *this, nullptr, true);
    UpdateActions();
}

void TDocumSelectLogic::Inform() {
    if (om::Object* o = CurrentElement()) InformObjectByClass(o);
}

// The logic object is created here and handed to the base class, which is what makes the
// static_cast in Logic() valid.
TfrmDocumSelect::TfrmDocumSelect(TCatalogSpace& space, int groupType, QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TDocumSelectLogic>(space, groupType), QStringLiteral("frmDocumSelect"),
                     kDocumSelectHelp, parent) {
    TDocumSelectLogic& l = Logic();
    AddCommands({l.ActionSelect(), nullptr, l.ActionInform(), l.ActionAddGroup(), l.ActionAddDocum(), nullptr,
                 l.ActionFullCollapse()});
    SetSelectAction(l.ActionSelect());
    CancelButton()->setText(Tr(QStringLiteral("О&тмена"), kDocumSelectSection));
}

om::Object* SelectDocument(TCatalogSpace& space, om::Object* focus, const QString& proxyClass, const QString& caption) {
    TfrmDocumSelect window(space, DocumentGroupTypeOf(proxyClass));
    window.setWindowTitle(caption);
    // Has to be set before ExecModal, because FormShow reads it to focus the starting section.
    window.Logic().InitialProxy = focus;
    const int result = ExecModal(window);
    // Read while the window still exists, as the logic object that holds the choice goes away with
    // it. The dialog result decides, so a cancelled window gives null.
    return result == QDialog::Accepted ? window.Logic().Chosen() : nullptr;
}

}  // namespace materials
