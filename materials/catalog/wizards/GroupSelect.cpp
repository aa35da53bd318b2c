/*
 * Lets the user pick one catalog group from a modal tree window, or make a new group there.
 * SelectGroup builds the window from a class name and a condition, gives it the group to focus and
 * runs it. The logic object turns those two texts into the tree's query and into a fast-find kind,
 * and holds the commands. The select command stores the current group in chosen_ and then calls
 * OnAccept; SelectGroup reads chosen_ only after the window ended as accepted.
 */
#include "materials/catalog/wizards/GroupSelect.h"

#include "materials/foundation/Localizer.h"
#include "materials/space/ObjectSpace.h"

#include <QPushButton>

namespace materials {

namespace {

const QString kGroupSelectSection = QStringLiteral("TfrmGroupSelect");
constexpr int kGroupSelectDefaultHelp = 703;

// The model's own spelling of a class name given in any letter case.
QString ModelClassName(TCatalogSpace& space, const QString& name) {
    const om::ClassInfo* cls = space.System().typeSystem().classInfo(name);
    // A name the model does not know is passed on unchanged.
    return cls ? cls->name : name;
}

TTreeDescription GroupTreeDescription(TCatalogSpace& space, const QString& className, const QString& condition) {
    TTreeDescription t;
    t.Name = QStringLiteral("btv");
    t.Kind = -1;
    // The parentheses around the condition keep an "or" inside it from taking the partOf test into
    // one of its branches. A blank condition becomes "true", so the query stays well formed and
    // lists every top group of the class.
    t.RootExpression = QStringLiteral("%1.allInstances->select((%2) and (partOf=nil))->orderby(name)")
                           .arg(ModelClassName(space, className), condition.trimmed().isEmpty() ? QStringLiteral("true")
                                                                                                 : condition);
    TNodeDescription node;
    node.Name = QStringLiteral("AbsTreeNode");
    node.ContextClass = QStringLiteral("AbsTreeNode");
    TTreePart part;
    // The condition is not repeated here: it filters the top groups only, and subgroups are listed
    // whatever their own values. This single description serves all levels, because a part is
    // again an AbsTreeNode.
    part.Expression = QStringLiteral("parts->filterOnType(AbsTreeNode)->select(true)->orderby(name)");
    node.Parts.push_back(part);
    node.Text = QStringLiteral("name");
    t.Descriptions.push_back(node);
    return t;
}

// Gives -1 for a null domain, for a system without an object space and for a domain outside the
// four; GroupSelectFindKind then finds no kind for property-definition groups.
int DomainIndex(TCatalogSpace& space, om::Object* domain) {
    if (!domain) return -1;
    if (TObjectSpace* objectSpace = GetObjectSpace(&space.System()))
        for (int i = 0; i < 4; ++i)
            if (objectSpace->GetPropDefDomain(i) == domain) return i;
    return -1;
}

}  // namespace

int GroupSelectFindKind(const QString& className, const QString& condition, int domainIndex) {
    auto is = [&](const char* name) { return className.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    // Spaces are dropped before comparing, so "groupType = 2" gives 23 just as "groupType=2" does.
    // Other spellings of the same condition are not recognised and give -1.
    const QString c = QString(condition).remove(u' ');
    if (is("GOSTGroup")) {
        if (c.isEmpty()) return 21;
        if (c == u"groupType=1") return 22;
        if (c == u"groupType=2") return 23;
        if (c == u"groupType=4") return 24;
        return -1;
    }
    // The domains map to consecutive kinds 11 to 14; domain 2 gives 13.
    if (is("PropDefGroup")) return domainIndex >= 0 && domainIndex <= 3 ? 11 + domainIndex : -1;
    if (is("MaterialGroup")) return 0;
    if (is("ProcessingGroup")) return 1;
    if (is("ShapeGroup")) return 2;
    if (is("SortamentGroup")) return 6;
    if (className == u"LegacyGroup") return 7;
    if (is("ContextGroup")) return 9;
    if (is("CoatingGroup")) return 19;
    return -1;
}

TGroupSelectLogic::TGroupSelectLogic(TCatalogSpace& space, const QString& className, const QString& condition,
                                     om::Object* propDefDomain, QObject* parent)
    : TTreeSelectLogic(space, GroupTreeDescription(space, className, condition), parent),
      className_(ModelClassName(space, className)),
      domain_(propDefDomain) {
    FindKind = GroupSelectFindKind(className, condition, DomainIndex(space, propDefDomain));
    FindFilter = ffGroupsOnly;
    actionSelect_ = MakeAction("ActionSelect", QStringLiteral("Выбрать"), kGroupSelectSection,
                               QStringLiteral("Ctrl+Return"));
    actionInsert_ = MakeAction("ActionInsert", QStringLiteral("Создать новую группу..."), kGroupSelectSection,
                               QStringLiteral("Ins"));
    actionFullCollapse_ = MakeAction("ActionFullCollapse", QStringLiteral("Свернуть дерево"), kGroupSelectSection, {});
    connect(actionSelect_, &QAction::triggered, this, [this] {
        if (Select() && OnAccept) OnAccept();
    });
    connect(actionInsert_, &QAction::triggered, this, [this] { Insert(); });
    connect(actionFullCollapse_, &QAction::triggered, this, [this] { FullCollapse(); });
    UpdateActions();
}

// The commands are updated after the focus has moved, since the select command depends on the
// current element.
void TGroupSelectLogic::FormShow() {
    ShowObject(InitialGroup);
    UpdateActions();
}

void TGroupSelectLogic::UpdateActions() {
    actionSelect_->setEnabled(IsKindOf(CurrentElement(), u"AbsTreeNode"));
    actionInsert_->setEnabled(true);
    actionFullCollapse_->setEnabled(true);
}

// Without a current group it returns false and leaves chosen_ as it was, so the caller does not
// close the window.
bool TGroupSelectLogic::Select() {
    om::Object* current = CurrentElement();
    if (!IsKindOf(current, u"AbsTreeNode")) return false;
    chosen_ = current;
    return true;
}

void TGroupSelectLogic::Insert() {
    if (CurrentElement()) NewGroupLikeSelected(space_, *this, domain_, true);
    else NewGroupInTree(space_, *this, className_, true, domain_);
    UpdateActions();
}

// The base must receive a TGroupSelectLogic, because Logic() casts back to that type without a
// check.
TfrmGroupSelect::TfrmGroupSelect(TCatalogSpace& space, const QString& className, const QString& condition,
                                 om::Object* propDefDomain, int helpContext, QWidget* parent)
    : TfrmTreeSelect(std::make_unique<TGroupSelectLogic>(space, className, condition, propDefDomain),
                     QStringLiteral("frmGroupSelect"), helpContext ? helpContext : kGroupSelectDefaultHelp, parent) {
    TGroupSelectLogic& l = Logic();
    AddCommands({l.ActionSelect(), l.ActionInsert(), nullptr, l.ActionFullCollapse()});
    SetSelectAction(l.ActionSelect());
    CancelButton()->setText(Tr(QStringLiteral("О&тмена"), kGroupSelectSection));
}

om::Object* SelectGroup(TCatalogSpace& space, om::Object* focus, const QString& caption, int helpContext,
                        om::Object* propDefDomain, const QString& condition, const QString& className) {
    TfrmGroupSelect window(space, className, condition, propDefDomain, helpContext);
    window.setWindowTitle(caption);
    // Has to be set before the window runs, as FormShow reads it to place the focus.
    window.Logic().InitialGroup = focus;
    const int result = ExecModal(window);
    return result == QDialog::Accepted ? window.Logic().Chosen() : nullptr;
}

}  // namespace materials
