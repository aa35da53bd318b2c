// The fastener-set configurator's logic as a whole: its states, texts and the set-up of a joint type's set.
#include "quillon/ui/TKRConfig.h"

#include "quillon/ui/SmallDialogs.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/Attribute.h"
#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/ErrorTexts.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <QColor>

#include <algorithm>

namespace quillon {
namespace {

// The part types a joint type offers, its groups and its parameter rows.
struct JointSetUp {
    // Numbers used as bit positions: CreateTKRConfigFor sets one bit of an AttrTypesSet for each,
    // so a number must stay below that set's size.
    std::vector<int> partTypes;
    std::vector<TKRConfigForm::Group> groups;
    // The count for a 3D document; CreateTKRConfigFor adds one row for the view box in a drawing,
    // so jtBolt has 3 rows in 3D and 4 in a drawing.
    int rows;
};

// A fixed table from joint type to set-up. The order of the groups is the order of their top-level
// rows in the set tree. A new joint type needs its line here, or it falls to the empty default and
// gets no groups, parts or rows.
JointSetUp setUpOf(TJoiningType type) {
    using G = TKRConfigForm::Group;
    switch (type) {
    case jtBolt: return {{1, 2, 4, 5, 6, 21}, {G::gTop, G::gBottom}, 3};
    case jtBoltAperture: return {{1, 2, 4, 5, 6, 9, 21}, {G::gTop, G::gFirstHole, G::gBottom}, 3};
    case jtScrew: return {{1, 2, 5, 6, 21}, {G::gTop}, 3};
    case jtScrewAperture: return {{1, 2, 5, 6, 9, 10, 12, 21}, {G::gTop, G::gFirstHole, G::gSecondHole}, 3};
    // Stud joints have no gTop group; FillTKRContentAccordingTKRMgr relies on this and puts all
    // their elements under gBottom. The fourth row is the second thread's pitch.
    case jtStud: return {{3, 4, 5, 6, 13, 21}, {G::gBottom}, 4};
    case jtStudAperture: return {{3, 4, 5, 6, 9, 10, 12, 13, 21}, {G::gSecondHole, G::gFirstHole, G::gBottom}, 4};
    case jtEyeBolt: return {{5, 6, 14, 21}, {G::gTop}, 2};
    case jtEyeBoltAperture: return {{5, 6, 14, 15, 21}, {G::gTop, G::gSecondHole}, 2};
    default: return {{}, {}, 0};
    }
}

// Gives the untranslated caption, which the caller passes through Tr. The default branch is the
// one that serves gSecondHole.
QString groupCaption(TKRConfigForm::Group group) {
    switch (group) {
    case TKRConfigForm::gTop: return QStringLiteral("Изделия над скрепляемыми деталями");
    case TKRConfigForm::gBottom: return QStringLiteral("Изделия под скрепляемыми деталями");
    case TKRConfigForm::gFirstHole: return QStringLiteral("Отверстие упорного конца");
    default: return QStringLiteral("Отверстие ввинчиваемого конца");
    }
}

// An element node of the set tree as the column-order manager walks it: its children are the table nodes (second
// column: the table's name), theirs the parameter rows, known by their column names.
class ContentParamsNode : public ParamsTreeNode {
public:
    // The wrapper borrows the item and the tree keeps owning it, so a wrapper must not outlive the
    // item it was made for.
    explicit ContentParamsNode(QStandardItem* item) : item_(item) {}
    int ChildCount() const override { return item_->rowCount(); }
    // Each call makes a new wrapper and keeps it in children_. The wrappers sit behind unique_ptr,
    // so a reference handed out earlier stays valid when the vector grows.
    ParamsTreeNode& Child(int index) override {
        children_.push_back(std::make_unique<ContentParamsNode>(item_->child(index, 0)));
        return *children_.back();
    }
    // Column 0 prefers the full column name in NameRole, because the shown text of a parameter row
    // has lost its unit. Other columns are cells of the same row and so are reached through the
    // parent; an item without a parent yields an empty text.
    QString Text(int column) const override {
        if (column == 0) {
            const QVariant name = item_->data(TKRConfigForm::NameRole);
            return name.isValid() ? name.toString() : item_->text();
        }
        QStandardItem* parent = item_->parent();
        const QStandardItem* cell = parent ? parent->child(item_->row(), column) : nullptr;
        return cell ? cell->text() : QString();
    }
    // The cells are cloned before the row goes in, so source counts rows as they stood before the
    // call. A missing cell becomes an empty item, which keeps the copy as wide as the original.
    void InsertCopyOfChild(int source, int before) override {
        QList<QStandardItem*> copy;
        for (int c = 0; c < item_->columnCount(); ++c) {
            const QStandardItem* cell = item_->child(source, c);
            copy.append(cell ? cell->clone() : new QStandardItem);
        }
        item_->insertRow(before, copy);
    }
    // Removing the row deletes its items, so a reference that Child returned for this row must not
    // be used afterwards.
    void DeleteChild(int index) override { item_->removeRow(index); }

private:
    QStandardItem* item_;
    std::vector<std::unique_ptr<ContentParamsNode>> children_;
};

}  // namespace


TKRConfigForm::TKRConfigForm(MainForm& main, UIForms* forms) : main_(main), forms_(forms) {
    diameters_ = ThreadDiameters();
    // The columns are the shown name, the untranslated name or value, and the shown value. Code
    // that refreshes cells addresses them by these numbers.
    content_.setColumnCount(3);
    // Nothing is selected at the start, neither a part nor an element, so the buttons that act on
    // a selection begin disabled.
    for (const char* name : {"tbAddElementTop", "tbAddElementBottom", "tbFilterTree", "tbMoveTKRElementUp",
                             "tbMoveTKRElementDown", "tbRotateTKRElement", "tbDeleteTKRElement"})
        controls_.SetEnabled(QLatin1String(name), false);
    controls_.SetVisible(QStringLiteral("pbFilteringProgress"), false);
    controls_.SetVisible(QStringLiteral("btnBack"), false);
    controls_.SetVisible(QStringLiteral("ImageWarning"), false);
    controls_.SetText(QStringLiteral("beTKRPackLengthButton"), QStringLiteral("√"));
    // Both callbacks capture this, so they must not remain set beyond the form's life; the
    // destructor clears them.
    model_.OnCheckCompatibility = [this](InstanceHolder*, int) { riseTKRWarning(); };
    model_.OnChangeParameter = [this] { DischargeFilter(); };
}

TKRConfigForm::~TKRConfigForm() {
    // The callbacks go before Done, so that nothing the model does while ending the set can call
    // into a form that is being destroyed.
    model_.OnCheckCompatibility = nullptr;
    model_.OnChangeParameter = nullptr;
    model_.Done();
}

bool TKRConfigForm::IsVisible() const {
    return main_.CurrentPage() == QLatin1String(MainForm::kPageKTE);
}

void TKRConfigForm::SetSSS(SISystemState& state) {
    // Keeps the address, not a copy, so the session state must live as long as the form uses it.
    // state() dereferences it without a check, which is why callers test fSISystemState first.
    fSISystemState = &state;
    controls_.SetEnabled(QStringLiteral("btnPositioning"), main_.Controls().Visible(QStringLiteral("btnPick")));
}

// Sets the captions that do not depend on the joint. CreateTKRConfigFor later replaces those of
// lbTKRThreadStep and btnRepaintPreview according to joint and document type.
void TKRConfigForm::Localize() {
    const auto both = [this](const char* name, const char* text) {
        controls_.SetText(QLatin1String(name), Tr(QString::fromUtf8(text)));
        controls_.SetHint(QLatin1String(name), Tr(QString::fromUtf8(text)));
    };
    both("tbAddElementTop", "Добавить над скрепляемыми деталями");
    both("tbAddElementBottom", "Добавить под скрепляемые детали");
    both("tbFilterTree", "Фильтр по параметрам соединения");
    both("tbMoveTKRElementUp", "Переместить вверх");
    both("tbMoveTKRElementDown", "Переместить вниз");
    both("tbRotateTKRElement", "Перевернуть изделие");
    both("tbDeleteTKRElement", "Удалить");
    both("tbBack", "Вернуться к выбору наборов");
    both("tbSaveTKRConfig", "Сохранить");
    both("tbSaveTKRConfigEx", "Сохранить как...");
    controls_.SetText(QStringLiteral("btnPositioning"), Tr(QStringLiteral("Указать опорные объекты")));
    controls_.SetText(QStringLiteral("btnBack"), Tr(QStringLiteral("Вернуться")));
    controls_.SetText(QStringLiteral("btnRepaintPreview"), Tr(QStringLiteral("Показать модель")));
    controls_.SetText(QStringLiteral("lbPackLenght"), Tr(QStringLiteral("Толщина скрепления:")));
    controls_.SetHint(QStringLiteral("lbPackLenght"), Tr(QStringLiteral("Суммарная толщина скрепляемых деталей")));
    controls_.SetHint(QStringLiteral("beTKRPackLength"), Tr(QStringLiteral("Суммарная толщина скрепляемых деталей")));
    controls_.SetText(QStringLiteral("lbTKRThreadDiameter"), Tr(QStringLiteral("Диаметр резьбы:")));
    controls_.SetText(QStringLiteral("lbTKRThreadStep"), Tr(QStringLiteral("Шаг первой резьбы:")));
    controls_.SetText(QStringLiteral("lbTKRSecondThreadStep"), Tr(QStringLiteral("Шаг второй резьбы:")));
    controls_.SetText(QStringLiteral("lbTKRView2D"), Tr(QStringLiteral("Вид:")));
    controls_.SetHint(QStringLiteral("pnMenu"), Tr(QStringLiteral("Параметры соединения")));
}

// --- Set-up --------------------------------------------------------------------------------------------------

void TKRConfigForm::CreateTKRConfigFor(const QString& typeOID, const QString& docType) {
    model_.SavedLocation.clear();
    AbstractNode* typeNode = Content::GetNodeByOID(typeOID);
    // A joint type whose node is not loaded has no name to show.
    FCurrJTName = typeNode ? TranslateDataString(typeNode->InternalName()) : QString();
    controls_.SetText(QStringLiteral("lbJoiningType"), Tr(FCurrJTName));
    // The main form's parameter is a tagged text: <SLAVESPC>TRUE</SLAVESPC> turns the slave mode
    // on, and <TKRLOC> holds the location of a set to be edited.
    FParameter = main_.Parametr;
    QString slave;
    FInSlaveSpcMode = ExtractBetween(QStringLiteral("<SLAVESPC>"), QStringLiteral("</SLAVESPC>"), FParameter, slave) &&
                      slave == QLatin1String("TRUE");
    QString edited;
    const bool hasEdited = ExtractBetween(QStringLiteral("<TKRLOC>"), QStringLiteral("</TKRLOC>"), FParameter, edited);
    // The tag can turn edit mode on, but its absence does not turn it off: FInEditMode then keeps
    // the value it had before the call.
    if (hasEdited)
        FInEditMode = true;
    FDocType = docType;
    preview_ = QImage(previewSize_, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before the signal lets the widget paint
    // it.
    preview_.fill(PreviewColor());
    previewDrawn_ = false;
    emit PreviewChanged();
    FWasPositioning = FInEditMode;
    // The optional boxes are first put into one known state and switched by joint and document
    // type further down, so nothing lingers from the joint type shown before.
    controls_.SetVisible(QStringLiteral("lbTKRSecondThreadStep"), false);
    controls_.SetVisible(QStringLiteral("cbTKRSecondThreadStep"), false);
    controls_.SetVisible(QStringLiteral("lbTKRView2D"), false);
    controls_.SetVisible(QStringLiteral("cbTKRView2D"), false);
    controls_.SetVisible(QStringLiteral("lbPackLenght"), true);
    controls_.SetVisible(QStringLiteral("beTKRPackLength"), true);
    views_.clear();
    viewObjects_.clear();
    viewIndex_ = -1;
    controls_.SetEnabled(QStringLiteral("tbBack"), true);
    controls_.SetEnabled(QStringLiteral("tbSaveTKRConfig"), main_.User_Can_Change_TKR);
    controls_.SetEnabled(QStringLiteral("tbSaveTKRConfigEx"), main_.User_Can_Change_TKR);
    controls_.SetVisible(QStringLiteral("btnPositioning"), is3D() && !FInSlaveSpcMode &&
                                                              main_.Controls().Visible(QStringLiteral("btnPick")));
    const TJoiningType type = JoiningTypeByOID(typeOID);
    // The tree's items carry the addresses of the old set's holders and tables, so the tree is
    // emptied before the model ends that set and starts the new one. Init takes the edit mode,
    // which therefore has to be settled above.
    clearContent();
    model_.Done();
    model_.Init(fSISystemState, type, docType, FInEditMode);
    FJoiningType = type;
    const JointSetUp setUp = setUpOf(type);
    // An unknown type stops here, with the set tree empty and no groups made. The signals are
    // still sent so that the widget shows this state.
    if (type == jtUnknown) {
        ShowMessage(Tr(QStringLiteral("Неизвестный тип соединения")), Tr(QStringLiteral("Конфигуратор наборов")),
                    MsgIcon::Information);
        emit ContentChanged();
        emit ParamsChanged();
        return;
    }
    paramRows_ = setUp.rows;
    if (IsStudJoint(type)) {
        controls_.SetVisible(QStringLiteral("lbTKRSecondThreadStep"), true);
        controls_.SetVisible(QStringLiteral("cbTKRSecondThreadStep"), true);
    }
    if (IsEyeBoltJoint(type)) {
        controls_.SetVisible(QStringLiteral("lbPackLenght"), false);
        controls_.SetVisible(QStringLiteral("beTKRPackLength"), false);
    }
    // For jtEyeBolt, for example, bits 5, 6, 14 and 21 are set.
    AttrTypesSet partTypes;
    for (int partType : setUp.partTypes)
        partTypes.set(std::size_t(partType));
    // The selection and the filter marks point at items of the parts tree, so they are dropped
    // before that tree is filled again.
    selectedPart_ = nullptr;
    filtered_.clear();
    if (fSISystemState)
        filler_.FillTree(parts_, NodeTypeBit(1) | NodeTypeBit(2) | NodeTypeBit(3) | NodeTypeBit(4), partTypes,
                         QLatin1String(kRootFolderOID), state());
    // Groups the joint type lacks keep the null that clearContent gave them, so code using groups_
    // has to check for null. The model owns the items after appendRow; groups_ merely points at
    // them.
    for (const Group group : setUp.groups) {
        auto* node = new QStandardItem(Tr(groupCaption(group)));
        node->setData(lvGroup, LevelRole);
        node->setEditable(false);
        auto* value = new QStandardItem;
        value->setEditable(false);
        content_.appendRow({node, new QStandardItem, value});
        groups_[group] = node;
    }
    // A drawing shows the set in a chosen view. views_ and viewObjects_ are filled in step, so one
    // index finds both the translated name and the name handed to the model.
    if (!is3D()) {
        controls_.SetVisible(QStringLiteral("lbTKRView2D"), true);
        controls_.SetVisible(QStringLiteral("cbTKRView2D"), true);
        for (int view = 0; view < kViewCount; ++view) {
            views_.push_back(TranslateDataString(ViewName(view)));
            viewObjects_.push_back(ViewName(view));
        }
        ++paramRows_;
    }
    // The first view is preselected; -1 stands for no view, as in a 3D document.
    viewIndex_ = views_.isEmpty() ? -1 : 0;
    if (FInEditMode) {
        // A location from the <TKRLOC> tag takes precedence over the one the model received. The
        // boxes are then filled from the restored model instead of from the defaults below.
        model_.RestoreByPosParams(hasEdited ? edited : model_.ReceivedLocation());
        FillParamsAccordingTKRMgr();
    } else {
        diameter_ = QStringLiteral("10");
        packLength_ = QStringLiteral("50");
        // The pitch lists have to be filled before a default is taken from them, and neither may
        // be empty, since back() on an empty list is undefined. The default is the last entry.
        refillSteps(diameter_);
        step_ = steps_.back();
        secondStep_ = secondSteps_.back();
        // The model gets the untranslated view name, or an empty one when there is no view, and
        // the box texts as numbers.
        model_.SetParametrs(viewIndex_ >= 0 ? viewObjects_[viewIndex_] : QString(), TextToFloat(packLength_),
                            TextToFloat(diameter_), TextToFloat(step_), TextToFloat(secondStep_), false);
    }
    // Only a stud joint shows two pitch boxes, so only there is this one called the first.
    controls_.SetText(QStringLiteral("lbTKRThreadStep"), IsStudJoint(type) ? Tr(QStringLiteral("Шаг первой резьбы:"))
                                                                          : Tr(QStringLiteral("Шаг резьбы:")));
    controls_.SetText(QStringLiteral("btnRepaintPreview"),
                      is3D() ? Tr(QStringLiteral("Показать модель")) : Tr(QStringLiteral("Показать чертеж")));
    UpdateWarnings();
    emit ContentChanged();
    emit ParamsChanged();
}

// Removing the rows deletes the items, so the selection and the group pointers, which would
// dangle, are reset along with them.
void TKRConfigForm::clearContent() {
    selectedContent_ = nullptr;
    content_.removeRows(0, content_.rowCount());
    for (QStandardItem*& group : groups_)
        group = nullptr;
}

bool TKRConfigForm::GoToTKRLocation(const QString& location, const QString& documentID) {
    QString typeOID;
    // The joint type's OID stands between the colon and the opening bracket: a location of the
    // form x:123[y] gives 123. Without it nothing is set up and the current set stays.
    if (!ExtractBetween(QStringLiteral(":"), QStringLiteral("["), location, typeOID))
        return false;
    // The whole frame is set up first, since restoring needs a model initialised for the joint
    // type and the tree's groups in place.
    CreateTKRConfigFor(typeOID, documentID);
    if (FJoiningType == jtUnknown)
        return false;
    try {
        // The parameters are written into a copy, so the location as received is still there for
        // the log if reading fails.
        QString target = location;
        QString edited;
        if (ExtractBetween(QStringLiteral("<TKRLOC>"), QStringLiteral("</TKRLOC>"), main_.Parametr, edited))
            model_.TKRLocInfo().ParametrizeLocation(target, edited);
        else if (FInEditMode)
            model_.ParametrizeLocation(target);
        // The location itself now decides the mode, overriding what CreateTKRConfigFor assumed: a
        // positioned location means editing, any other means a new set.
        FWasPositioning = FInEditMode = model_.IsPosLocation(target);
        model_.RestoreOnTKRLocation(target);
    } catch (const Error& error) {
        // A damaged stored set (a default, a favourite, a server class): the user gets the empty configurator of
        // its joint type and is told why.
        SystemLogFatal(QStringLiteral("Can't read TKR location '") + location + QStringLiteral("': ") + MessageOf(error));
        // The failure may have come halfway through restoring, so the set-up is run again to
        // discard what was already read. The result is false although a usable empty configurator
        // is shown.
        CreateTKRConfigFor(typeOID, documentID);
        ShowMessage(Tr(QStringLiteral("Не удалось прочитать сохранённый набор: ")) +
                        UserErrorText(error, Tr(QStringLiteral("его описание повреждено"))),
                    Tr(QStringLiteral("Конфигуратор наборов")), MsgIcon::Error);
        return false;
    }
    // The tree and the boxes are filled from the model, so both calls must follow a completed
    // restore.
    FillTKRContentAccordingTKRMgr();
    FillParamsAccordingTKRMgr();
    return true;
}

void TKRConfigForm::FillTKRContentAccordingTKRMgr() {
    const bool stud = IsStudJoint(FJoiningType);
    for (int i = 0; i < model_.ElementCount(); ++i) {
        Element* element = model_.GetElement(i);
        // An element without an instance holder has no designation or tables to show, so it gets
        // no node.
        if (!element->GetInstanceHolder())
            continue;
        // The packet of clamped parts divides the list: with PacketIndex 2, elements 0 and 1 go to
        // the top group and later ones to the bottom group. If the joint type lacks the chosen
        // group, the element is not shown.
        QStandardItem* group = i < model_.PacketIndex() && !stud ? groups_[gTop] : groups_[gBottom];
        if (group) {
            MakeTLParamNodes(element->OwnNode(), group);
            emit ContentNodeExpanded(group, true);
        }
    }
    // The holes are held by the model apart from the element list, so they are added in a pass of
    // their own.
    const std::pair<ExternalElement*, Group> holes[] = {{model_.FirstAperture(), gFirstHole},
                                                        {model_.SecondAperture(), gSecondHole}};
    for (const auto& [hole, group] : holes)
        if (hole && hole->GetInstanceHolder() && groups_[group]) {
            MakeTLParamNodes(hole->OwnNode(), groups_[group]);
            emit ContentNodeExpanded(groups_[group], true);
        }
    FillTKRtlParamsFromPT();
    emit ContentChanged();
}

// Adds a part's element row with its tables and parameters to the group. The checks come before
// anything is created, so a false result leaves the tree untouched.
bool TKRConfigForm::MakeTLParamNodes(AbstractPartNode* node, QStandardItem* group) {
    if (!node || !group || !node->GetKeyArguments() || !node->GetInstanceHolder())
        return false;
    const KeyArguments& keys = *node->GetKeyArguments();
    // One key argument without rows is enough to refuse the part.
    for (int i = 0; i < keys.Ortcount(); ++i)
        if (keys.GetOrt(i).RowCount() == 0)
            return false;
    InstanceHolder* holder = node->GetInstanceHolder();
    // Lets the element report a new designation, so that its row can be updated without rebuilding
    // the tree. A holder the model knows no element for gets no such link.
    if (Element* element = model_.GetElementByIH(holder))
        element->OnChangeAttrs = [this](InstanceHolder* h, const QString& designation) {
            elementDesignationChanged(h, designation);
        };
    auto* item = new QStandardItem(TranslateDataString(node->InternalName()));
    item->setData(lvElement, LevelRole);
    // The address is stored as a number and serves as the key by which ElementNode finds this row
    // again; the item does not own the holder.
    item->setData(QVariant::fromValue(quintptr(holder)), HolderRole);
    item->setEditable(false);
    auto* internal = new QStandardItem;
    auto* value = new QStandardItem(holder->Designation());
    value->setEditable(false);
    const int flags = model_.GetElementCompatibility(holder);
    item->setData(flags != 0 ? kWarningStateImage : -1, StateImageRole);
    const QList<QStandardItem*> row{item, internal, value};
    // The pivot goes to the top of its group whenever it is added; other parts follow in the order
    // of the calls.
    if (isPivotType(holder->PartType()))
        group->insertRow(0, row);
    else
        group->appendRow(row);
    for (int t = 0; t < holder->PTCount(); ++t) {
        ParamTable& table = holder->GetPT(t);
        auto* tableItem = new QStandardItem(TranslateDataString(table.OrtName()));
        tableItem->setData(lvTable, LevelRole);
        tableItem->setData(QVariant::fromValue(quintptr(&table)), TableRole);
        tableItem->setEditable(false);
        auto* tableInternal = new QStandardItem(table.OrtName());
        // With no row selected the first one is shown, and an empty table gives a null row and
        // thus empty values.
        const PTRow* selected = table.SelectedRow() ? table.SelectedRow() : (table.RowCount() > 0 ? &table.GetRow(0) : nullptr);
        for (int c = 0; c < table.ColCount(); ++c) {
            // The column name is split into words, which become the row's label, and a unit, which
            // goes into the shown value. The view column is left out because the view has its own
            // box among the parameters.
            const ParameterWords name = ParameterWordsOf(table.GetColName(c));
            if (name.words == QStringLiteral("Вид"))
                continue;
            auto* param = new QStandardItem(TranslateDataString(name.words));
            // The full translated column name is the row's key: FillTKRtlParamsFromPT and the
            // column ordering both look for it, so it must be built the same way there.
            param->setData(TranslateDataString(table.GetColName(c)), NameRole);
            param->setData(lvParameter, LevelRole);
            param->setData(QVariant::fromValue(quintptr(&table)), TableRole);
            param->setEditable(false);
            const QString raw = selected ? selected->GetInternalValue(c) : QString();
            auto* paramValue = new QStandardItem(DisplayValueText(TranslateDataString(raw), name.unit));
            paramValue->setEditable(false);
            tableItem->appendRow({param, new QStandardItem(raw), paramValue});
        }
        // A table whose sole column is the view ends up without rows. Its two items have not been
        // handed to the tree yet, so they are deleted by hand.
        if (tableItem->rowCount() == 0) {
            delete tableItem;
            delete tableInternal;
            continue;
        }
        const QList<QStandardItem*> tableRow{tableItem, tableInternal, new QStandardItem};
        // Tables whose first column has the lowest kind bit set go to the front. Since each is
        // inserted at row 0, they end up in reverse: if tables 0 and 1 both have the bit, 1 stands
        // above 0.
        if (table.ColCount() > 0 && (table.GetColKind(0) & 1) != 0)
            item->insertRow(0, tableRow);
        else
            item->appendRow(tableRow);
    }
    // The parameter rows in the order the user gave the class's columns.
    ContentParamsNode rows(item);
    // Must run after the rows exist, as it moves them by copying and deleting. From here on a
    // parameter's row number need not match its column number.
    AttributeSequenceManager::SetAttrSequence(node->OID(), rows);
    emit ContentNodeExpanded(item, false);
    refreshViewList();
    return true;
}

void TKRConfigForm::elementDesignationChanged(InstanceHolder* holder, const QString& designation) {
    // A holder that has no row in the tree is ignored. The designation stands in the third cell of
    // the element's row, which is reached through the row's parent.
    if (QStandardItem* item = ElementNode(holder))
        if (QStandardItem* value = (item->parent() ? item->parent() : content_.invisibleRootItem())->child(item->row(), 2))
            value->setText(designation);
}

// Compares addresses without dereferencing the holder. Null is turned away first because an item
// without HolderRole data reads as 0 and would match it.
QStandardItem* TKRConfigForm::ElementNode(const InstanceHolder* holder) const {
    if (!holder)
        return nullptr;
    for (QStandardItem* group : groups_)
        if (group)
            for (int r = 0; r < group->rowCount(); ++r)
                if (QStandardItem* item = group->child(r, 0);
                    item && item->data(HolderRole).value<quintptr>() == quintptr(holder))
                    return item;
    return nullptr;
}

// Brings the shown values of changed tables up to date from the model's change list, without
// rebuilding nodes, so expansion and selection are kept.
void TKRConfigForm::FillTKRtlParamsFromPT() {
    // The list is copied because Remove changes the original while the loop is running.
    const std::vector<ParamTable*> tables = model_.ChangeList().Tables();
    for (ParamTable* table : tables) {
        bool found = false;
        for (QStandardItem* group : groups_) {
            if (!group)
                continue;
            for (int e = 0; e < group->rowCount(); ++e) {
                QStandardItem* element = group->child(e, 0);
                for (int t = 0; element && t < element->rowCount(); ++t) {
                    QStandardItem* tableItem = element->child(t, 0);
                    if (tableItem->data(TableRole).value<quintptr>() != quintptr(table))
                        continue;
                    found = true;
                    const PTRow* row = table->SelectedRow();
                    for (int p = 0; p < tableItem->rowCount(); ++p) {
                        QStandardItem* param = tableItem->child(p, 0);
                        // Columns are matched by name and not by position, since the view column
                        // has no row and the user's column order may have moved the others.
                        for (int c = 0; c < table->ColCount(); ++c)
                            if (param->data(NameRole).toString() == TranslateDataString(table->GetColName(c))) {
                                // Without a selected row both the raw and the shown value are
                                // emptied.
                                const QString raw = row ? row->GetInternalValue(c) : QString();
                                tableItem->child(p, 1)->setText(raw);
                                tableItem->child(p, 2)->setText(
                                    DisplayValueText(TranslateDataString(raw), ParameterWordsOf(table->GetColName(c)).unit));
                            }
                    }
                }
            }
        }
        // A table with no node in the tree stays in the change list, so a later call can still
        // apply it once its node has been made.
        if (found)
            model_.ChangeList().Remove(table);
    }
}

// Loads what a part class needs before it can be used in a set: the class itself, its derived
// classes and its attribute types. Folders, a null node and a form without a session state are
// refused before a request is made.
bool TKRConfigForm::InstantizeTKRNode(AbstractNode* node) {
    if (!node || IsFolderType(node->NodeType()) || !fSISystemState)
        return false;
    BusyCursor busy;
    Content::GetPartClass(node, state());
    Content::GetDerived(node, state());
    Content::GetAttrTypes(node->OID(), state());
    return true;
}

}  // namespace quillon
