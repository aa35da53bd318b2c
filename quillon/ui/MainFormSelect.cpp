// The browser window's select road: instantiating a class, the parameter tree and the parameter-table
// window, positioning and measuring round trips with the host, derived data, and the select result.

#include "quillon/ui/MainForm.h"
#include "quillon/ui/NodeImages.h"

#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/UIForms.h"

#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/DerivedData.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/LastAppliedParams.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/ServerConnect.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Localization.h"
#include "quillon/core/StringUtils.h"
#include "quillon/core/SystemLog.h"

#include <QFile>

#include <algorithm>

namespace quillon {

namespace {

// Carries a tree node from the user's choice to the result the window closes with. A class that
// needs placement may close the window at once; otherwise the class is fetched and its tables
// become the rows of params_. The table window changes a table's selected row, and from that row
// come the holder's attributes, the derived data and finally Location and FResponse. Location,
// Command and Parametr carry the round trips with the host, so their values decide which way a
// call goes. A class must be fetched through Content before its holder or key arguments are read.
const QChar kCR(13);

// Gives null both for a null node and for a node that is not a part, so callers need one test
// only.
AbstractPartNode* partOf(AbstractNode* node) {
    return dynamic_cast<AbstractPartNode*>(node);
}

// The values of a table's selected row, sorted, as one comma text: what tells whether the user changed it.
QString selectedValues(const ParamTable& table) {
    const PTRow* row = table.SelectedRow();
    if (!row)
        return {};
    QStringList values;
    for (int col = 0; col < row->ColCount(); ++col)
        values.append(row->GetInternalValue(col));
    // Sorting makes the text independent of the column order: the values 20 and 10 give "10,20"
    // whichever column comes first, so moved columns alone do not count as a change.
    values.sort();
    return values.join(QLatin1Char(','));
}

// The row of a parameter table whose values the tree shows: the selected row, else the first.
const PTRow* shownRow(const ParamTable& table) {
    if (table.SelectedRow())
        return table.SelectedRow();
    // The pointer leads into the table itself and lasts only as long as its rows do. An empty
    // table gives null, which the tree shows as blank values.
    return table.RowCount() > 0 ? &table.GetRow(0) : nullptr;
}

}  // namespace

// Null when no node is instantized, when the node is not a part, or when the part has no holder;
// callers test this one result for all three.
InstanceHolder* MainForm::instantizedHolder() const {
    AbstractPartNode* part = instantizedPart();
    return part ? part->GetInstanceHolder() : nullptr;
}

AbstractPartNode* MainForm::instantizedPart() const {
    return FInstantizedNode ? partOf(FInstantizedNode->Node) : nullptr;
}

// Sets the tree item and its part together, so the two never name different nodes. A null item
// clears both.
void MainForm::SetInstantizedNode(TreeItem* item) {
    FInstantizedNode = item;
    InstantizedPartNode = item ? partOf(item->Node) : nullptr;
}

// Placement concerns two node types and only a "3DSolid" document; in any other document the same
// nodes are instantized directly.
bool MainForm::NeedPlacement(const AbstractNode* node) const {
    if (!node || !fSISystemState)
        return false;
    return (node->NodeType() == ntKTEClass || node->NodeType() == ntTKR) &&
           fSISystemState->DocumentID == QLatin1String("3DSolid");
}

// --- Instantiation and positioning ---------------------------------------------------------------------------

bool MainForm::DoInstantationOrPositioning(AbstractNode* node) {
    // A false result does not have to mean an error: it is also returned when the window has just
    // been closed to let the host position the element. True means that the parameter tree is
    // filled.
    if (!node || !node->Enabled || IsFolderType(node->NodeType()) || !fSISystemState)
        return false;
    SISystemState& state = *fSISystemState;
    if (NeedPlacement(node)) {
        auto* kte = dynamic_cast<KTENode*>(node);
        QString request;
        // A placement type is stored times 256 further down, so a Command of at most 255 holds
        // none yet. Together with a Location without "KTE:" this means that the element has not
        // been positioned.
        if (Command <= 255 && !Location.contains(QLatin1String("KTE:")) && kte) {
            Content::GetPlacement(*kte, state);
            // Only the CR in this text is tested later. It is there even when both parts are
            // empty, so it serves as the mark that a placement is still to be asked for.
            request = kte->PlacementName + kCR + kte->PlacementParams;
        }
        if (state.ShowParams & gspHideInsertButton) {
            ShowMessage(Tr(QStringLiteral("Выбранный элемент нельзя отобразить в режиме 3D.")), ProductTitle(),
                        MsgIcon::Information);
            return false;
        }
        // A Location that begins with "KTE:" belongs to an element already placed, and the chosen
        // class is to replace it. The stored position is reused, so both must have the same number
        // of CR-separated parts.
        if (Location.startsWith(QLatin1String("KTE:")) && kte) {
            Content::GetPlacement(*kte, state);
            PositioningCommand = QLatin1Char('{') + kte->PlacementParams + QLatin1Char('}');
            const CharSet cr = MakeCharSet(QStringView(&kCR, 1));
            // The "KTE:" prefix stands before the first CR and adds no part of its own. With
            // Location "KTE:7{a CR b}" both sides count 2 for "{a CR b}", while "{a}" counts 1 and
            // is refused.
            if (WordCount(PositioningCommand, cr) != WordCount(Location, cr)) {
                ShowMessage(Tr(QStringLiteral("Элемент может быть заменен только элементом аналогичного типа.")),
                            ProductTitle(), MsgIcon::Warning);
                return false;
            }
            request.clear();
        }
        if (request.contains(kCR) && kte) {
            PositioningCommand = QLatin1Char('{') + kte->PlacementParams + QLatin1Char('}');
            Location = QStringLiteral("KTE:") + node->OID() + PositioningCommand;
            // The type goes above the low byte, which stays zero: type 3 gives 768. When the host
            // returns with this Command, the test for 255 above keeps the request from being made
            // again.
            Command = kte->PlacementType * 256;
            Close(kModalOk);
            return false;
        }
        // The old prefilter is dropped first, because a new one is built only when a position is
        // known. Otherwise the limits of the previous element would still apply to this class.
        Content::ClearPrefilter();
        PreFilter.clear();
        if (IsPositioningCommand(Command) || Location.contains(QLatin1String("KTE:"))) {
            // Clears the low byte and keeps the placement type: 0x0305 becomes 0x0300. This must
            // happen before the prefilter is built from Command.
            Command &= ~0xFF;
            PreFilter = Content::GetPrefilterFormKTELocation(Command, Location);
        }
        Content::SetPreFilter(PreFilter);
    }
    bool result = false;
    {
        BusyCursor busy;
        // The fetch comes first because the fill reads the key arguments and the holder of the
        // same node. The result of the fill alone decides whether the node counts as instantized.
        Content::GetPartClass(node, state);
        result = FilltlParamsFromKeyArgs(node);
    }
    if (result)
        GetPic(node->ImageFile);
    return result;
}

// --- Parameter tree ------------------------------------------------------------------------------------------

bool MainForm::FilltlParamsFromKeyArgs(AbstractNode* node) {
    AbstractPartNode* part = partOf(node);
    const KeyArguments* keys = part ? part->GetKeyArguments() : nullptr;
    if (!keys)
        return false;
    // A single key table without rows is enough to say that no instance fits, even when the other
    // tables have some.
    bool empty = false;
    for (int i = 0; i < keys->Ortcount(); ++i)
        if (keys->GetOrt(i).RowCount() == 0)
            empty = true;
    if (empty) {
        if (!fSISystemState->TestMode)
            ShowMessage(Tr(QStringLiteral("Нет экземпляров, соответствующих выбранным параметрам.")), ProductTitle(),
                        MsgIcon::Information);
        QString placement;
        // A position already obtained from the host survives an empty result, so another class can
        // be tried at the same place: "KTE:5{p}" is kept, while "KTE:5{}" is cleared.
        const bool keepLocation = Location.startsWith(QLatin1String("KTE:")) &&
                                  ExtractBetween(QStringLiteral("{"), QStringLiteral("}"), Location, placement) &&
                                  !placement.isEmpty();
        if (!keepLocation)
            Location.clear();
        PreFilter.clear();
        Content::SetPreFilter(PreFilter);
        Parametr = QStringLiteral("NoInstances");
        Command = 0;
        SetList(false);
        return false;
    }
    // Tested before BeginUpdate, so that this return cannot leave the tree in an update that
    // nobody ends.
    InstanceHolder* holder = part->GetInstanceHolder();
    if (!holder)
        return false;
    params_.BeginUpdate();
    ParamRow& root = params_.Root();
    while (root.ChildCount() > 0)
        root.DeleteChild(0);
    // The tree rows keep these pointers, so the rows must be rebuilt before the holder's tables
    // are destroyed or moved.
    std::vector<ParamTable*> tables;
    for (int t = 0; t < holder->PTCount(); ++t)
        tables.push_back(&holder->GetPT(t));
    // A table whose first column stays out of the short location comes first.
    std::stable_partition(tables.begin(), tables.end(), [](const ParamTable* table) {
        // The partition is stable, so the holder's order is kept within both groups: A, B, C with
        // only B flagged becomes B, A, C. A table without columns stays in the second group.
        return table->ColCount() > 0 && (table->GetColKind(0) & kColFlagOutOfSmallLocation) != 0;
    });
    for (ParamTable* table : tables) {
        ParamRow* top = root.AddChild();
        top->Texts[0] = TranslateDataString(table->OrtName());
        // In a top row this cell keeps the untranslated table name, by which SelectNodeInPT finds
        // the table again. In a child row the same cell holds the internal value and the third
        // cell its translation.
        top->Texts[1] = table->OrtName();
        top->Table = table;
        const PTRow* row = shownRow(*table);
        for (int col = 0; col < table->ColCount(); ++col) {
            ParamRow* child = top->AddChild();
            child->Texts[0] = TranslateDataString(table->GetColName(col));
            child->Texts[1] = row ? row->GetInternalValue(col) : QString();
            child->Texts[2] = TranslateDataString(child->Texts[1]);
            child->Table = table;
        }
    }
    // The stored order is applied while the update is still open, so the rows are shown once and
    // already in their final order.
    AttributeSequenceManager::SetAttrSequence(node->OID(), root);
    params_.EndUpdate();
    emit ParamsExpandAll();
    return true;
}

// Refreshes the values of one table's rows in place, without rebuilding the tree. Unlike the first
// fill it does not fall back to the first row: a table without a selected row gets blank values.
void MainForm::FilltlParamsFromPT(ParamTable* table) {
    if (!table)
        return;
    ParamRow& root = params_.Root();
    ParamRow* top = nullptr;
    for (int i = 0; i < root.ChildCount(); ++i)
        if (root.ChildRow(i)->Table == table) {
            top = root.ChildRow(i);
            break;
        }
    if (!top)
        return;
    const PTRow* row = table->SelectedRow();
    for (int r = 0; r < top->ChildCount(); ++r) {
        ParamRow* child = top->ChildRow(r);
        for (int col = 0; col < table->ColCount(); ++col) {
            // Rows are matched by translated name and not by index, because the child rows may
            // have been moved out of the table's column order.
            if (TranslateDataString(table->GetColName(col)) != child->Texts[0])
                continue;
            child->Texts[1] = row ? row->GetInternalValue(col) : QString();
            child->Texts[2] = TranslateDataString(child->Texts[1]);
            params_.RowChanged(child);
        }
    }
}

// Takes the tree's values back into the table: they are put together as a row, and the table row
// with the same hash becomes the selected one. Without a match the selection stays as it was and
// the result is false.
bool MainForm::SelectNodeInPT(ParamTable* table) {
    if (!table)
        return false;
    ParamRow& root = params_.Root();
    for (int i = 0; i < root.ChildCount(); ++i) {
        const ParamRow* top = root.ChildRow(i);
        if (top->Texts[1] != table->OrtName())
            continue;
        // The tree's rows may stand in the user's column order: each value goes to its table column by name.
        PTRow built(table->ColCount());
        for (int col = 0; col < table->ColCount(); ++col) {
            const QString name = TranslateDataString(table->GetColName(col));
            for (int c = 0; c < top->ChildCount(); ++c)
                if (top->ChildRow(c)->Texts[0] == name) {
                    built.SetInternalValue(col, top->ChildRow(c)->Texts[1]);
                    break;
                }
        }
        // The hashes can only agree when both rows hold their values in the table's column order,
        // which is why the row was filled by column name above.
        const QString hash = built.Hash();
        for (int r = 0; r < table->RowCount(); ++r)
            if (table->GetRow(r).Hash() == hash) {
                table->SetSelectedRow(&table->GetRow(r));
                return true;
            }
        return false;
    }
    return false;
}

// Applies a stored location to the class and then brings the tree in line with its tables. If the
// location cannot be applied, the class is instantized anew and the result is false, but the tree
// is refreshed all the same. The session state must be present.
bool MainForm::FillParamsAccordingToLocation(const QString& location, AbstractNode* node) {
    bool result = true;
    if (!Content::FillParamsFromLocation(node, *fSISystemState, location)) {
        TryToInstantize();
        result = false;
    }
    AbstractPartNode* part = partOf(node);
    if (InstanceHolder* holder = part ? part->GetInstanceHolder() : nullptr) {
        for (int t = 0; t < holder->PTCount(); ++t)
            FilltlParamsFromPT(&holder->GetPT(t));
        holder->SetZvezdecToFilters();
    }
    return result;
}

// Restores the location last used for this class in this kind of document. The result is true on
// every path, also after a caught exception, so it says nothing about whether a location was
// found.
bool MainForm::FillParamsAccordingToLastLocations() {
    TreeItem* item = FirstSelected();
    // Declared outside the try so that the handler can put it into the log line.
    QString location;
    try {
        if (!item || !item->Node)
            return true;
        location = LastAppliedParams::GetLastLocation(fSISystemState->DocumentID, item->Node->OID());
        if (!location.isEmpty())
            FillParamsAccordingToLocation(location, item->Node);
        else if (fSISystemState->DocumentID == QLatin1String("2D"))
            SetFrontView(item->Node);
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN FillParamsAccordingToLastLocations(") + location + QStringLiteral("): ") +
                       MessageOf(error));
    }
    return true;
}

// Sets the view attribute first and then lets the holder derive the selected rows from its
// attributes; the tree is filled last because it reads the selected row. False only means that
// there is no holder or no view table.
bool MainForm::SetFrontView(AbstractNode* node) {
    AbstractPartNode* part = partOf(node);
    InstanceHolder* holder = part ? part->GetInstanceHolder() : nullptr;
    if (!holder)
        return false;
    ParamTable* view = holder->GetPTByOrtName(QStringLiteral("Отображение"));
    if (!view)
        return false;
    for (int i = 0; i < holder->AttrCount(); ++i) {
        Attribute& attribute = holder->GetAttribute(i);
        // The owner is compared too, because an attribute of another table may carry the same
        // display name.
        if (attribute.DisplayName(false) == QStringLiteral("Вид") && attribute.OwnerPT() == view) {
            attribute.SetValue(QStringLiteral("Спереди"));
            break;
        }
    }
    holder->SetPTSelectedRowFromAttrs();
    FilltlParamsFromPT(view);
    holder->SetZvezdecToFilters();
    return true;
}

// --- Derived data --------------------------------------------------------------------------------------------

bool MainForm::DoGetDerived(AbstractNode* node) {
    // Fetches the derived data of a part and shows it in the extra list and the captions. Returns
    // false, with the display untouched, for other node types, in test mode and when the fetch
    // fails.
    if (!fSISystemState || fSISystemState->TestMode || !node)
        return false;
    const int type = node->NodeType();
    if (type != ntPartClass && type != ntKTEClass && type != ntTKR)
        return false;
    AbstractPartNode* part = partOf(node);
    if (!part || !Content::GetDerived(part, *fSISystemState))
        return false;
    try {
        // These parameters are an addition: an exception here is logged, and the derived data
        // fetched above is still shown.
        Content::GetExtraValuedParams(*part, *fSISystemState);
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN DoGetDerived: ") + MessageOf(error));
    }
    extraInf_.BeginUpdate();
    extraInf_.Clear();
    // Cleared beforehand, so that a class without a designation does not keep the caption of the
    // previous one.
    params_.SetBandCaption(QString());
    try {
        const DerivedData* data = part->GetDerivedData();
        const QString designation = TranslateDataString(QStringLiteral("Обозначение"));
        for (int i = 0; data && i < data->AttrCount(); ++i) {
            const Attribute& attribute = data->GetAttr(i);
            if (attribute.Value() == QLatin1String("NULL_VALUE"))
                continue;
            const bool mass = attribute.InternalName() == QStringLiteral("[МЦХ][Масса]") ||
                              attribute.AttrCode() == QStringLiteral("[МЦХ][Масса]");
            double value = 1;
            // A mass that reads as zero is left out, with either decimal separator: "0,000" is
            // skipped and "0.12" is shown. A text that is not a number is shown as it stands.
            if (mass && TryStrToFloatAnySep(attribute.Value(), value) && value == 0)
                continue;
            const QString name = attribute.DisplayName(true);
            extraInf_.Add(name, attribute.Value());
            if (name == designation) {
                params_.SetBandCaption(attribute.Value());
                controls_.SetText(QStringLiteral("pnParamsTop"), attribute.Value());
                // The holder keeps the designation because btnPickClick later records it together
                // with the inserted location.
                if (InstanceHolder* holder = part->GetInstanceHolder())
                    holder->SetDesignation(attribute.Value());
            }
        }
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN DoGetDerived: ") + MessageOf(error));
    }
    // Stands after the handler, so the update is ended even when reading the attributes threw.
    extraInf_.EndUpdate();
    RefreshPreview();
    return true;
}

bool MainForm::ReGetDerivedAndPreview(AbstractNode* node) {
    if (!node) {
        TreeItem* item = FirstSelected();
        node = item ? item->Node : nullptr;
    }
    return DoGetDerived(node);
}

// --- Parameter-table window ----------------------------------------------------------------------------------

void MainForm::CreatePT2(bool afterMeasure, ParamTable* table) {
    // Runs the table window in its own modal loop. A fresh start needs the table and builds a new
    // window; a return from measuring goes on with the window that was kept and takes the table
    // from it, whatever was passed in.
    if (!forms_)
        return;
    ParamTableForm* window = forms_->PTForm();
    if (afterMeasure) {
        if (!window)
            return;
        QString measured;
        if (ExtractBetween(QStringLiteral("<MEASURE>"), QStringLiteral("</MEASURE>"), Parametr, measured))
            window->ShowMeasureValue(measured);
        else
            window->HideMeasureValue();
        table = window->GetPT();
    } else {
        if (!table)
            return;
        table->GenerateTable();
        forms_->FreePTForm();
        window = forms_->CreatePTForm(fSISystemState);
        window->AssignPT(table, fSISystemState, {255});
        // The tree's values become the selected row before the window is filled, so that it opens
        // on what the tree shows.
        SelectNodeInPT(table);
        window->FillTableFromPT();
        AttributeSequenceManager::SetColAttrSequence(table->NodeData().OID(), table->OrtName(), window->FilterLayout(),
                                                     window->TableLayout(), *table);
        window->FilterColumnMoved();
    }
    if (!table)
        return;
    // Taken after the tree's row has been selected, so only what the user does in the modal loop
    // can make a difference.
    const QString before = selectedValues(*table);
    const int result = window->ShowModal();
    const bool changed = selectedValues(*table) != before;
    if (result == ParamTableForm::mrMeasure) {
        // The window is not freed here: it has to be there when the host returns with the measured
        // value. The cleared flag tells MeasureCheck that the request is on its way out.
        OnPaintShouldWork = false;
    } else if (result == ParamTableForm::mrDoubleClick || result == ParamTableForm::mrOk || result == 44) {
        if (changed) {
            // The attributes take over the new row before the derived data is asked for again, so
            // that the holder already describes the new choice.
            if (InstanceHolder* holder = instantizedHolder())
                holder->SetAttrsFromPT();
            ReGetDerivedAndPreview(FInstantizedNode ? FInstantizedNode->Node : nullptr);
        }
        // The layout belongs to the window, so the column order must be read before the window is
        // freed below. It is stored even when the values did not change.
        AttributeSequenceManager::ChangeAttrSequence(table->OrtName(), table->NodeData().OID(), window->FilterLayout(),
                                                     *table);
        params_.BeginUpdate();
        AttributeSequenceManager::SetAttrSequence(table->NodeData().OID(), params_.Root());
        params_.EndUpdate();
        emit ParamsExpandAll();
        forms_->FreePTForm();
    } else {
        forms_->FreePTForm();
    }
    // Runs for every outcome and after the window may be gone, so the table has to outlive the
    // window.
    FilltlParamsFromPT(table);
}

void MainForm::ParamRowDblClick(ParamRow* row) {
    if (row && row->Table)
        CreatePT2(false, row->Table);
}

void MainForm::CopyParamRow(ParamRow* row) {
    // The third cell is copied, so the clipboard gets the translated value and not the internal
    // one.
    if (row)
        CopyToClipboard(row->Texts[0] + kCR + row->Texts[2]);
}

void MainForm::MeasureCheck() {
    if (!IsMeasureCommand(Command))
        return;
    // A measure button has set the command while the table's loop still runs: the table returns first and
    // tells (17) that the host is to measure; only then may the window leave for the host.
    if (forms_ && forms_->PTForm() && forms_->PTForm()->IsShowing())
        return;
    // The flag tells the two directions apart: false means that the request is leaving for the
    // host and Command must stay set, true means that the host has come back.
    if (!OnPaintShouldWork) {
        // The table asked for a measurement: back to the host with the measure type.
        afterMeasureTimer_.stop();
        Close(kModalOk);
        return;
    }
    // The measure command is used up here; left in place, the next check would open the table
    // again.
    Command = 0;
    TKRConfigFrame* frame = TKRFrame();
    if (frame && frame->IsVisible())
        frame->ShowPT(true);
    else
        CreatePT2(true, forms_ && forms_->PTForm() ? forms_->PTForm()->GetPT() : nullptr);
}

// --- The select result ---------------------------------------------------------------------------------------

bool MainForm::GetMethodResponse(const QString& fileFormat, const QString&, std::exception_ptr* failure) {
    // On this page the frame supplies the response, and true is returned without looking for a
    // file. On the ordinary road true means that the method's file exists on disk.
    if (currentPage_ == QLatin1String(kPageKTE)) {
        if (TKRConfigFrame* frame = TKRFrame()) {
            FResponse = frame->GetTKRMethodResponse(fileFormat);
            return true;
        }
    }
    InstanceHolder* holder = instantizedHolder();
    if (!holder) {
        // Dropped so that callers which look only at FResponse, as the test run does, cannot take
        // an earlier row's answer for this one.
        FResponse.reset();
        return false;
    }
    const bus::Reference answer = Content::GetMethod(*holder, *fSISystemState, fileFormat, failure);
    if (!answer) {
        FResponse.reset();
        return false;
    }
    try {
        SetRetResponse(LocalResponse(answer));
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN CloneResponse: ") + MessageOf(error));
        // The exception can only be captured inside the handler, where it is still the current
        // one.
        if (failure)
            *failure = std::current_exception();
        FResponse.reset();
        return false;
    }
    if (!FResponse)
        return false;
    const QString file = ExtractMethodPath(*FResponse);
    return !file.isEmpty() && QFile::exists(file);
}

// Keeps the window's own copy of the response. FResponse is replaced only once the copy is
// complete, so it never points to a half-filled one; a null response clears it.
void MainForm::SetRetResponse(const outside::bosimple::ResponsePtr& response) {
    if (!response) {
        FResponse.reset();
        return;
    }
    try {
        auto copy = std::make_shared<outside::bosimple::Response>();
        CloneResponse(*response, *copy);
        FResponse = copy;
    } catch (const std::exception& error) {
        SystemLogFatal(QStringLiteral("ERROR IN CloneResponse: ") + MessageOf(error));
    }
}

void MainForm::btnPickClick() {
    if (!controls_.Enabled(QStringLiteral("btnPick")) || !fSISystemState)
        return;
    SISystemState& state = *fSISystemState;
    TKRConfigFrame* frame = TKRFrame();
    if (currentPage_ == QLatin1String(kPageKTE) && frame) {
        Location = frame->UnAttachLocation(frame->GetTKRLocation());
        GetMethodResponse(QString(), state.DocumentID);
        frame->SetDontCloseConfig(true);
    } else {
        InstanceHolder* holder = instantizedHolder();
        if (!holder)
            return;
        // A simple select returns the short location and leaves no trace. Otherwise the full
        // location is returned and remembered for the next visit, except for classes that need
        // placement.
        if (state.SimpleSelect) {
            Location = holder->SmallLocation();
        } else {
            Location = holder->BigLocation();
            if (!NeedPlacement(FInstantizedNode->Node))
                LastAppliedParams::SetLastLocation(Location, state.DocumentID);
        }
        // Only the entry in the list of inserted items depends on the method's file. Without it
        // the window still closes with the location.
        if (GetMethodResponse(QString(), state.DocumentID))
            LastInsertedStorage::JustInserted(holder->FavLocation(), holder->Designation());
    }
    // Zero tells this result apart from a positioning or measuring request, which closes the
    // window with the same modal code.
    Command = 0;
    if (state.ServerConnection)
        state.ServerConnection->NeedReload = false;
    Close(kModalOk);
}

void MainForm::btnCloseClick() {
    Close(mrCancel);
}

// --- Class picture -------------------------------------------------------------------------------------------

bool MainForm::GetPic(const QString& imageFilePath) {
    if (HidePictures || (fSISystemState && fSISystemState->TestMode))
        return false;
    // The old picture goes before the new file is looked at, so an absent or unreadable file
    // leaves an empty picture and not that of another class.
    picture_ = QImage();
    emit PictureChanged();
    if (imageFilePath.isEmpty() || !QFile::exists(imageFilePath))
        return false;
    QString error;
    const QImage image = ReadPicture(imageFilePath, nullptr, &error);
    if (image.isNull()) {
        SystemLogFatal(QStringLiteral("ERROR IN GetPic[") + imageFilePath + QStringLiteral("]: ") + error);
        return false;
    }
    picture_ = image;
    emit PictureChanged();
    return true;
}

}  // namespace quillon
