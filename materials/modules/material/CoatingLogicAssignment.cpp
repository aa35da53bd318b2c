// The coating assignment dialog (TfrmSetCoating, "Назначение покрытия"): the designation of a material's coating
// under each item of a coating list, its values typed into the grid, and the accept and cancel of the whole.
#include "materials/modules/material/CoatingLogic.h"
#include "materials/modules/material/CoatingLogicShared.h"

#include "materials/catalog/search/FastFind.h"
#include "materials/catalog/core/WindowTools.h"
#include "materials/forms/FormManager.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/forms/TreeViewManager.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/ValueFormater.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/PropValueRec.h"
#include "materials/model/SavedObject.h"
#include "materials/services/UndoManager.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/material/PairPropertiesLogic.h"
#include "materials/properties/Designations.h"
#include "platform/objectmodel/ocl/ObjectLookup.h"

#include <QColor>
#include <QCryptographicHash>
#include <QIcon>

#include <algorithm>
#include <set>

namespace materials {

using coatings::parentsOf;

namespace {

// The help topic of a value edited from the assignment dialog.
constexpr int kCoatingValueHelp = 842;
const QString kSetCoatingSection = QStringLiteral("TfrmSetCoating");

}  // namespace

// ---- TSetCoatingLogic ----

TSetCoatingLogic::TSetCoatingLogic(TCatalogSpace& space, om::Object* material, TCoating* coating, TPropDef* list,
                                   TAssembly* assembly, QObject* parent)
    : QAbstractTableModel(parent), space_(space), material_(material), coating_(coating), list_(list), assembly_(assembly) {}

// Accept and Cancel both set closed_, so the rollback here runs only when the undo step begun by
// Open is still pending.
TSetCoatingLogic::~TSetCoatingLogic() {
    // A dialog destroyed without closing leaves nothing half-done.
    if (undoStarted_ && !closed_)
        if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
}

// Builds the columns from the coating's designation pattern, then one row for each item of the
// list. The early returns come before the undo step is started, so a false result leaves nothing
// to roll back. Call it once per instance: columns_ and rows_ are appended to, not cleared first.
bool TSetCoatingLogic::Open() {
    if (!material_ || !coating_ || !list_) return false;
    TDesignationPattern* pattern = coating_->designationPattern();
    if (!pattern) {
        ShowInfoMessage(Tr(QStringLiteral("Шаблон обозначения покрытия не существует."), kSetCoatingSection));
        return false;
    }
    beginResetModel();
    std::set<TPropDef*> seen;
    for (TFieldDef* field : pattern->fieldDefOrdered()) {
        // Only fields of type 1 that carry a property become columns. A property used by several
        // fields gets one column, and its unit, separator and caption come from the first of them
        // in pattern order.
        if (field->fieldType() != 1 || !field->propDef() || seen.contains(field->propDef())) continue;
        TPropDef* definition = field->propDef();
        seen.insert(definition);
        TColumn column;
        column.Definition = definition;
        column.Type = definition->propType();
        column.Unit = field->measurementUnit();
        column.DecimalSeparator = field->decimalSeparator();
        const QString shortName = GetFieldDefShortName(field);
        // A field with short name "h" and unit "mm" is headed "h (mm)"; with no unit, or a unit
        // without a designation, it is headed just "h".
        column.Caption = column.Unit && !column.Unit->designation().isEmpty()
                             ? QStringLiteral("%1 (%2)").arg(shortName, column.Unit->designation())
                             : shortName;
        // Type 1 is a property with a list of values. The empty entry in front lets the user clear
        // the cell, which Accept takes as no value.
        if (column.Type == 1) {
            column.Items << QString();
            for (TPropDefEnumItem* item : definition->items()) column.Items << item->itemValue();
        }
        columns_.push_back(column);
    }
    // Objects made or changed while the dialog is open belong to this step, so it must begin
    // before any editing. Without an undo manager undoStarted_ stays false, and closing skips both
    // commit and rollback.
    if (TUndoManager* undo = space_.UndoManager()) {
        undo->Start(Tr(QStringLiteral("Назначение покрытия"), kSetCoatingSection));
        undoStarted_ = true;
    }
    // The rows in the module grid's order (a list read back from the database keeps no order of its own).
    for (TPropDefEnumItem* item : list_->itemsOrdered()) {
        TRow row;
        row.Item = item;
        row.State = csInherited;
        // Texts and Values run parallel to columns_: index c means the same property in all three,
        // and the table column is c + 3.
        row.Texts.assign(columns_.size(), QString());
        row.Values.assign(columns_.size(), nullptr);
        if (TAssemblyMember* own = CoatingItemMember(assembly_, item)) {
            row.Own = own;
            row.State = csOwn;
        }
        // The parent is looked up for own rows too, so that unchecking such a row can fall back to
        // the group's values.
        row.Parent = ParentMemberOf(item);
        if (!row.Parent && !row.Own) row.State = csNone;
        // Own values are kept as pointers for later editing. From a parent only the texts are
        // taken, so that no later write reaches the group's values.
        if (row.Own) Fill(row, row.Own, true);
        else if (row.Parent) Fill(row, row.Parent, false);
        rows_.push_back(std::move(row));
    }
    endResetModel();
    // The baseline for Changed, taken once every row is filled; taken earlier, an untouched dialog
    // would count as changed.
    shownSum_ = CheckSum();
    return true;
}

// The groups come nearest first, so the closest group with a member for the item wins over those
// above it. A group without an assembly yields null, which CoatingItemMember accepts, and the
// search moves on.
TAssemblyMember* TSetCoatingLogic::ParentMemberOf(TPropDefEnumItem* item) const {
    for (om::Object* group : parentsOf(material_))
        if (TAssemblyMember* member = CoatingItemMember(CoatingAssemblyOf(group, coating_), item)) return member;
    return nullptr;
}

// Formats 1 (single number) and 2 (range) are stored in the basic unit and converted to the
// column's unit here: with a unit of a thousand basic ones, a stored 5000 shows as 5. Other
// formats, and columns without a unit, use the value's own text.
QString TSetCoatingLogic::TextOfValue(const TColumn& column, TPropValue* value) const {
    if (!value) return {};
    if (value->formatType() != 1 && value->formatType() != 2) return value->format();
    if (!column.Unit) return value->format();
    TCoatingNumber number;
    number.Range = value->formatType() == 2;
    number.Low = column.Unit->FromBasicUnit(number.Range ? value->bu_Min() : value->bu_Origin());
    number.High = column.Unit->FromBasicUnit(value->bu_Max());
    return FormatCoatingNumber(number, column.DecimalSeparator);
}

// Refreshes all cells of the row from the member. A null member empties them, which is how
// SetChecked clears a row that has no group to inherit from.
void TSetCoatingLogic::Fill(TRow& row, TAssemblyMember* member, bool own) {
    for (size_t c = 0; c < columns_.size(); ++c) {
        row.Values[c] = nullptr;
        TPropValue* value = member ? FindPropValue(member, columns_[c].Definition, QString()) : nullptr;
        // A value that was found but is held by another object counts as absent, so it is neither
        // shown nor kept for editing as if it were this member's.
        if (value && value->propHavingObject() != member) value = nullptr;
        row.Texts[c] = TextOfValue(columns_[c], value);
        if (own) row.Values[c] = value;
    }
}

QString TSetCoatingLogic::StatusText() const {
    return Tr(QStringLiteral("Материал: "), kSetCoatingSection) + TextOf(material_, u"displayValue");
}

QString TSetCoatingLogic::CoatingName() const { return coating_ ? coating_->name() : QString(); }

QString TSetCoatingLogic::PatternSchema() const {
    return coating_ && coating_->designationPattern() ? GetDesignationSchema(coating_->designationPattern()) : QString();
}

// Asked for only when a row first needs a member of its own, so opening the dialog and looking
// creates no assembly. The result is remembered for the next rows, and a deleted one is replaced.
TAssembly* TSetCoatingLogic::EnsureAssembly() {
    if (assembly_ && !assembly_->isDeleted()) return assembly_;
    assembly_ = FindOrCreateExtAppAssembly(EnsureCoatingExtApp(space_), ModelCast<TPropHavingObject>(material_),
                                           coating_, true);
    return assembly_;
}

// Gives the row its member on first need. The enum item set here is what CoatingItemMember later
// matches to find the row's assignment again.
TAssemblyMember* TSetCoatingLogic::EnsureOwnMember(TRow& row) {
    if (row.Own && !row.Own->isDeleted()) return row.Own;
    auto* member = space_.System().create<TAssemblyMember>();
    member->setAssembly(EnsureAssembly());
    member->setEnumItem(row.Item);
    row.Own = member;
    return member;
}

// Stores the cell's text by column type: format 5 for a list item, 4 for text, 1 or 2 for a number
// or range. Only a number can be refused, and that happens before its format and numbers are set.
// The callers then delete the value or write "0" instead.
bool TSetCoatingLogic::WriteValue(TPropValue* value, const TColumn& column, const QString& text) {
    const QString trimmed = text.trimmed();
    value->setPropDef(column.Definition);
    if (column.Type == 1) {
        // The item is looked up with the text as a variable: an apostrophe in it is just a character.
        om::Object* item = TCatalogSpace::ObjectOf(space_.Evaluate(QStringLiteral("items->select(itemValue=varText)->first"),
                                                                  column.Definition,
                                                                  {{QStringLiteral("varText"), om::ocl::Value(trimmed)}}));
        value->setEnumItem(ModelCast<TPropDefEnumItem>(item));
        value->setFormatType(5);
        return true;
    }
    if (column.Type == 2) {
        value->setTextValue(trimmed);
        value->setFormatType(4);
        return true;
    }
    TCoatingNumber number;
    if (!ParseCoatingNumber(trimmed, number)) return false;
    const TPropValueRec record = CoatingRecord(number, column.Unit);
    // A number the value cannot store in its basic unit is refused as one that does not read.
    if (UnstorableNumber(record) != TRecordNumber::None) return false;
    // The value keeps its numbers in the basic unit, while the text was typed in the column's
    // unit; TextOfValue makes the opposite conversion.
    const TStoredNumbers stored = StoredNumbersOf(record);
    value->setFormatType(record.FormatType);
    value->setBu_Origin(stored.Origin);
    value->setBu_Min(stored.Min);
    value->setBu_Max(stored.Max);
    return true;
}

// The holder set here is what Fill and Accept compare with the member to decide that the value is
// the row's own.
TPropValue* TSetCoatingLogic::NewValue(TAssemblyMember* member, const TColumn& column) {
    auto* value = space_.System().create<TPropValue>();
    value->setPropHavingObject(member);
    value->setPropDef(column.Definition);
    return value;
}

// Changes only the row's text and state; the model objects are written by Accept. The three
// leading columns (check mark, source icon, item) are fixed, so table column 3 is property 0.
// False means the edit was refused and the row is as it was.
bool TSetCoatingLogic::SetCellText(int row, int column, const QString& text) {
    const int c = column - 3;
    if (row < 0 || row >= int(rows_.size()) || c < 0 || c >= int(columns_.size())) return false;
    TRow& r = rows_[size_t(row)];
    const TColumn& col = columns_[size_t(c)];
    QString shown = text.trimmed();
    // A number the value could not store in its basic unit (1e308 of a unit a thousand times the basic one) is
    // refused as one that does not read.
    const auto storable = [&col](const QString& cell) {
        TCoatingNumber number;
        return ParseCoatingNumber(cell, number) && UnstorableNumber(CoatingRecord(number, col.Unit)) == TRecordNumber::None;
    };
    // An empty number cell is allowed and clears the value. Otherwise CoatingCellText also
    // replaces shown with the tidied text, so that "1.5" appears as "1,5" where the field's
    // separator is a comma.
    if (col.Type == 0 && !shown.isEmpty() && (!CoatingCellText(text, col.DecimalSeparator, shown) || !storable(text))) {
        ShowErrorMessage(Tr(QStringLiteral("\"%1\" - Недопустимое значение свойства %2"), kSetCoatingSection).arg(text, col.Caption));
        return false;
    }
    if (r.State != csOwn) {
        // An inherited row becomes the object's own: its values are copied, its own values not yet made.
        std::fill(r.Values.begin(), r.Values.end(), nullptr);
        // A row unchecked earlier still has its member, so its stored values come back before the
        // typed text is put over one of them. The fill must precede that assignment, or it would
        // overwrite what was just typed.
        if (r.Own) Fill(r, r.Own, true);
    }
    r.Texts[size_t(c)] = shown;
    r.State = csOwn;
    // The whole row is announced because the state also drives the check mark, the icon and the
    // text colour of the other cells.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    UpdateOk();
    return true;
}

// Holds the text still in the open editor, which is not yet in the row, so that the OK button can
// follow each keystroke.
void TSetCoatingLogic::SetTyping(int row, const QString& text) {
    typingRow_ = row;
    typingText_ = text;
    UpdateOk();
}

void TSetCoatingLogic::EndTyping() {
    typingRow_ = -1;
    typingText_.clear();
    UpdateOk();
}

// OK is blocked only while non-empty text is being typed into a row that is not yet the object's
// own, since Accept would skip that row. Once the cell is committed the row becomes own and the
// block ends. A typing row of -1 means no editor is open.
bool TSetCoatingLogic::OkEnabled() const {
    if (typingRow_ < 0 || typingRow_ >= int(rows_.size())) return true;
    return rows_[size_t(typingRow_)].State == csOwn || typingText_.trimmed().isEmpty();
}

void TSetCoatingLogic::UpdateOk() {
    const bool enabled = OkEnabled();
    if (enabled == okEnabled_) return;
    okEnabled_ = enabled;
    emit OkEnabledChanged(enabled);
}

// An inherited row ignores the click; it becomes own through typing or the value dialog.
// Unchecking an own row that shows 5 while its group has 3 makes it show 3 and turn inherited;
// with no group its cells go empty. The row's member is not deleted here but in Accept, so
// checking or typing can still reuse it.
void TSetCoatingLogic::SetChecked(int row, bool checked) {
    if (row < 0 || row >= int(rows_.size())) return;
    TRow& r = rows_[size_t(row)];
    if (r.State == csInherited) return;
    if (checked) {
        r.State = csOwn;
    } else if (r.State == csOwn) {
        TAssemblyMember* parent = r.Parent ? r.Parent : ParentMemberOf(r.Item);
        Fill(r, parent, false);
        r.Parent = parent;
        r.State = parent ? csInherited : csNone;
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    UpdateOk();
}

// Unlike typing, this works on a real value object at once, inside the undo step, because the
// value dialog needs one. Only number columns get here.
void TSetCoatingLogic::EditNumber(int row, int column) {
    const int c = column - 3;
    if (!HasValueDialog(space_) || row < 0 || row >= int(rows_.size()) || c < 0 || c >= int(columns_.size()) || columns_[size_t(c)].Type != 0)
        return;
    TRow& r = rows_[size_t(row)];
    const TColumn& col = columns_[size_t(c)];
    TPropValue* value = r.State == csOwn ? r.Values[size_t(c)] : nullptr;
    const bool made = !value;
    if (made) {
        // If the user cancels the dialog, this member stays with the row; Accept deletes it should
        // the row never become own.
        TAssemblyMember* member = EnsureOwnMember(r);
        value = NewValue(member, col);
        // A row taken over from a group keeps what it showed.
        if (r.State != csOwn)
            for (size_t k = 0; k < columns_.size(); ++k) r.Values[k] = nullptr;
    }
    // The dialog must open with what the cell shows, which may not have been written to the value
    // yet. An empty or unreadable cell starts from 0.
    const QString text = r.Texts[size_t(c)].trimmed();
    if (!WriteValue(value, col, text.isEmpty() ? QStringLiteral("0") : text)) WriteValue(value, col, QStringLiteral("0"));
    TPropValue* edited = ExecuteValueDialog(space_, 1, value, r.Own, 5, col.Unit, kCoatingValueHelp);
    if (!edited) {
        // Only a value created for this call is removed on cancel; one that existed before stays
        // with the row.
        if (made && !value->isDeleted()) value->deleteObject();
        return;
    }
    // A value left without text was cleared by the user, so the object goes and the cell empties.
    // The row still becomes own.
    if (edited->format().isEmpty()) {
        edited->deleteObject();
        r.Values[size_t(c)] = nullptr;
        r.Texts[size_t(c)].clear();
    } else {
        r.Values[size_t(c)] = edited;
        r.Texts[size_t(c)] = TextOfValue(col, edited);
    }
    r.State = csOwn;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    UpdateOk();
}

// Brings the model in line with the rows. A row that is not own loses its member, while an own row
// gets one, and each cell's value is updated, created or deleted to match its text. The undo step
// is committed last, so all of it is undone together.
void TSetCoatingLogic::Accept() {
    for (TRow& row : rows_) {
        if (row.State != csOwn) {
            if (row.Own && !row.Own->isDeleted()) row.Own->deleteObject();
            row.Own = nullptr;
            std::fill(row.Values.begin(), row.Values.end(), nullptr);
            continue;
        }
        TAssemblyMember* member = EnsureOwnMember(row);
        // The test compares before it decrements, so the unsigned index runs from the last column
        // down to 0 without wrapping, and not at all when there are no columns.
        for (size_t c = columns_.size(); c-- > 0;) {
            const QString text = row.Texts[c].trimmed();
            TPropValue*& value = row.Values[c];
            // The remembered pointer may be stale, or null after the row was unchecked and checked
            // again, so the value is looked up anew. One held by another object is dropped, or the
            // write below would change that object instead.
            if (value && value->isDeleted()) value = nullptr;
            if (!value) value = FindPropValue(member, columns_[c].Definition, QString());
            if (value && value->propHavingObject() != member) value = nullptr;
            if (value) {
                if (text.isEmpty()) {
                    value->deleteObject();
                    value = nullptr;
                } else if (!WriteValue(value, columns_[c], text)) {
                    value->deleteObject();
                    value = nullptr;
                }
            } else if (!text.isEmpty()) {
                value = NewValue(member, columns_[c]);
                if (!WriteValue(value, columns_[c], text)) {
                    value->deleteObject();
                    value = nullptr;
                }
            }
        }
    }
    if (columns_.empty())
        for (TRow& row : rows_)
            if (row.State == csOwn) EnsureOwnMember(row);
    // This check has to follow the row loop, which both adds and deletes members.
    if (assembly_ && !assembly_->isDeleted() && assembly_->members().Count() <= 2) assembly_->deleteObject();
    // Tells the destructor and a later Cancel that the undo step is settled.
    closed_ = true;
    if (undoStarted_)
        if (TUndoManager* undo = space_.UndoManager()) undo->Commit();
}

// Two sources are needed: the undo manager knows of objects touched by the value dialog, the
// checksum of typed texts and check marks that have not reached the model yet.
bool TSetCoatingLogic::Changed() const {
    TUndoManager* undo = space_.UndoManager();
    return (undo && undo->GetDirtyCount() > 0) || CheckSum() != shownSum_;
}

// Returns whether the dialog may close. False means the user chose to keep editing, and the undo
// step stays open; after Accept or an earlier Cancel it returns true without asking.
bool TSetCoatingLogic::Cancel() {
    if (closed_) return true;
    if (Changed() && !AskYesNo(Tr(QStringLiteral("Отказываетесь от внесенных изменений?"), kSetCoatingSection))) return false;
    closed_ = true;
    if (undoStarted_)
        if (TUndoManager* undo = space_.UndoManager()) undo->RollBack();
    return true;
}

QByteArray TSetCoatingLogic::CheckSum() const {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const TRow& row : rows_) {
        hash.addData(QByteArray::number(row.State));
        // The separator keeps cell borders in the sum: without it, cells "12" and "3" would hash
        // the same as "1" and "23".
        for (const QString& text : row.Texts) hash.addData((text + u'\x1f').toUtf8());
    }
    return hash.result();
}

// Opens the information on the group that an inherited row takes its values from; rows in other
// states have no such source to show.
void TSetCoatingLogic::InformSource(int row) {
    if (row < 0 || row >= int(rows_.size()) || rows_[size_t(row)].State != csInherited) return;
    if (TAssemblyMember* parent = rows_[size_t(row)].Parent)
        if (om::Object* group = parent->propHavingObjectForCoating()) InformObjectByClass(group);
}

void TSetCoatingLogic::InformCoating() {
    if (coating_) InformObjectByClass(coating_);
}

// A table model has no child rows, so a valid parent gets 0 here and in columnCount.
int TSetCoatingLogic::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int TSetCoatingLogic::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3 + int(columns_.size()); }

QVariant TSetCoatingLogic::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const TRow& row = rows_[size_t(index.row())];
    const int column = index.column();
    // The three states map onto a tristate box: checked is own, partly checked is inherited from a
    // group, unchecked is not assigned.
    if (column == 0 && role == Qt::CheckStateRole)
        return row.State == csOwn ? Qt::Checked : row.State == csInherited ? Qt::PartiallyChecked : Qt::Unchecked;
    if (column == 1 && role == Qt::DecorationRole && row.State == csInherited) return QIcon(CommonImage(20));
    if (column == 1 && role == Qt::ToolTipRole && row.State == csInherited)
        return Tr(QStringLiteral("Информация об источнике..."), kSetCoatingSection);
    if (column == 2 && role == Qt::DisplayRole) return row.Item ? row.Item->itemValue() : QString();
    if (column >= 3 && (role == Qt::DisplayRole || role == Qt::EditRole)) return row.Texts[size_t(column - 3)];
    if (role == Qt::ForegroundRole && row.State == csInherited) return QColor(Qt::darkGray);
    return {};
}

bool TSetCoatingLogic::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    if (index.column() == 0 && role == Qt::CheckStateRole) {
        // Only a full check counts as checked; a partial one is treated as unchecking.
        SetChecked(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    if (index.column() >= 3 && role == Qt::EditRole) return SetCellText(index.row(), index.column(), value.toString());
    return false;
}

Qt::ItemFlags TSetCoatingLogic::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    // Types 0, 1 and 2 are number, list and text, the kinds WriteValue tells apart; a column of a
    // higher type is shown but cannot be typed into.
    if (index.column() >= 3 && index.column() - 3 < int(columns_.size()) && columns_[size_t(index.column() - 3)].Type <= 2)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TSetCoatingLogic::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The item column is headed by the list's own name; the check mark and icon columns have no
    // caption.
    if (section == 2) return list_ ? list_->name() : QString();
    if (section >= 3 && section - 3 < int(columns_.size())) return columns_[size_t(section - 3)].Caption;
    return {};
}
}  // namespace materials
