/*
 * Gives an object its code in a group piece by piece, with the changes gathered in one undo block.
 * The logic opens the block, finds or creates the codification object and makes a page for each
 * template item that conforms to the object. Pages keep no code themselves: Attach writes it to
 * the model and CurrentCode reads it from there, so rows and CanConfirm follow each choice.
 * Confirm or Cancel ends the work, and finished_ lets only the first of them take effect.
 */
#include "materials/modules/codification/CodeAssignmentLogic.h"

#include "materials/foundation/Localizer.h"
#include "materials/model/ModelCast.h"
#include "materials/services/UndoManager.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/codification/CodificationWindows.h"

namespace materials {

// ---- one page ----

TCodeItemPage::TCodeItemPage(TCatalogSpace& space, om::Object* native, TCodificationTemplateItem* item)
    : space_(space), native_(native), item_(item) {
    sub_ = item->extractSubObject(ModelCast<TNameAbleObject>(native));
    // Such a page refuses a choice, so the assignment can be confirmed only if the item has a
    // linked code already.
    if (item->topic() == ctProfile && !sub_) chooseEnabled_ = false;
    // The typo-size's code is the object's piece at once.
    if (auto* size = ModelCast<TTypoSizeValue>(sub_))
        if (TCodificationCode* code = size->codificationCode()) Attach(code);
}

QString TCodeItemPage::Caption() const { return item_->derivedCaption(); }

QString TCodeItemPage::CodeCaption() const { return item_->derivedCodeCaption(); }

// The code hangs on a link between the codification object and the item. The answer is null both
// when there is no link and when the link carries no code.
TCodificationCode* TCodeItemPage::CurrentCode() const {
    auto* native = ModelCast<TNameAbleObject>(native_);
    TCodificationObjectCode* link = CodificationLinkOf(native ? native->codificationObject() : nullptr, item_);
    return link ? link->codificationCode() : nullptr;
}

void TCodeItemPage::Attach(TCodificationCode* code) {
    auto* native = ModelCast<TNameAbleObject>(native_);
    // Without a codification object nothing is attached. The logic therefore links one to the
    // native object before it builds the pages, whose constructor may attach a code at once.
    if (native && native->codificationObject()) AttachCodificationCode(native->codificationObject(), item_, code);
}

// The code row has to stay first, as the form opens the choice on a double click in row 0.
std::vector<TCodeAssignmentRow> TCodeItemPage::Rows() const {
    std::vector<TCodeAssignmentRow> rows;
    TCodificationCode* code = CurrentCode();
    const int topic = item_->topic();
    TCodificationTable* table = item_->codificationTable();
    auto* instance = ModelCast<TSortamentEx>(native_);
    TSortament* sortament = instance && instance->sortamentMaterial() ? instance->sortamentMaterial()->sortament() : nullptr;
    // The text shown while there is no code comes from the table, else from the sortament, else it
    // is empty.
    const QString nilCode = table ? table->nilCode() : sortament ? sortament->nilCode() : QString();
    rows.push_back({CodificationGlossaryText(u"Код"), code ? code->code() : nilCode, code, true});
    TCodificationAttributeItem* value = code ? code->attributeItem() : nullptr;
    rows.push_back({CodificationGlossaryText(u"Атрибут кодификации"), value ? value->itemValue() : QString(), value, false});
    // An item without a table takes its code from a typo-size, so it lists the sortament, the size
    // and the size's property values, and returns before the table rows.
    if (!table) {
        rows.push_back({CodificationGlossaryText(u"Сортамент"), TextOf(sortament, u"nameAndDocument"), sortament, false});
        rows.push_back({CodificationGlossaryText(u"Типоразмер"), TextOf(sub_, u"itemValue"), sub_, false});
        if (sub_)
            for (om::Object* propValue : space_.EvaluateList(
                     QStringLiteral("propValue->excluding(self.hiddenPropValue)->orderby(derivedOrder)"), sub_)) {
                om::Object* propDef = LinkOf(propValue, u"propDef");
                QString caption = TextOf(propDef, u"name");
                // The expression answers an empty text when there is no measurement entity, and
                // the caption then stays bare. A property "D" with the unit "mm" reads "D (mm)".
                const QString unit = space_.EvaluateText(
                    QStringLiteral("if measurementEntity <> nil then measurementEntity.userUnit.designation else '' endif"),
                    propDef);
                if (!unit.isEmpty()) caption += QStringLiteral(" (%1)").arg(unit);
                rows.push_back({caption, TextOf(propValue, u"derivedFormatType"), propValue, false});
            }
        return rows;
    }
    rows.push_back({CodificationGlossaryText(u"Таблица кодификации"), table->name(), table, false});
    if (topic == ctProfile) {
        if (sub_) rows.push_back({CodificationGlossaryText(u"Профиль"), TextOf(sub_, u"name"), sub_, false});
        else rows.push_back({CodificationGlossaryText(u"Профиль"), CodificationGlossaryText(u"Нет"), nullptr, false});
    } else if (topic == ctMaterial) {
        rows.push_back({CodificationGlossaryText(u"Материал"), TextOf(sub_, u"nameAndDocument"), sub_, false});
    }
    return rows;
}

// ---- the assignment ----

TCodeAssignmentLogic::TCodeAssignmentLogic(TCatalogSpace& space, om::Object* native, om::Object* group,
                                           const QString& proposedName)
    : space_(space), native_(native), group_(group), proposedName_(proposedName) {
    // The block opens before anything is deleted or created below, so that a rollback covers those
    // steps too. started_ remembers whether there is a block to close, as the space may have no
    // undo manager.
    if (TUndoManager* undo = space_.UndoManager()) {
        undo->Start(QStringLiteral("CodificationObjectForm"));
        started_ = true;
    }
    // native has to be a TNameAbleObject, since its codification object is read straight away.
    auto* object = ModelCast<TNameAbleObject>(native);
    auto* codeGroup = ModelCast<TCodificationGroup>(group);
    TCodificationObject* coded = object->codificationObject();
    // Coded in another group the object starts afresh; coded in this one it keeps its pieces.
    if (coded && coded->codificationGroup() != codeGroup) {
        coded->deleteObject();
        coded = nullptr;
    }
    if (!coded) {
        coded = space_.System().create<TCodificationObject>();
        coded->setCodificationGroup(codeGroup);
        coded->setNativeObject(object);
    }
    coded_ = coded;
    // Items that don't conform to the object get no page, and so CanConfirm asks no code for them.
    for (TCodificationTemplateItem* item : OrderedTemplateItems(CodificationTemplateOf(coded)))
        if (item->conformsTo(object)) pages_.push_back(std::make_unique<TCodeItemPage>(space_, native, item));
}

TCodeAssignmentLogic::~TCodeAssignmentLogic() {
    // An assignment dropped without OK or Cancel is taken back here. Exceptions are held because
    // none may leave a destructor.
    if (!finished_) {
        try {
            Cancel();
        } catch (const std::exception&) {
        }
    }
}

bool TCodeAssignmentLogic::TabsVisible() const {
    TCodificationTemplate* codeTemplate = CodificationTemplateOf(coded_);
    // This counts the template's items, not the pages: with two items of which one conforms, the
    // tab bar shows a single tab.
    return codeTemplate && codeTemplate->items().Count() > 1;
}

QString TCodeAssignmentLogic::ObjectName() const {
    // A proposed name wins; next comes the derived name, for a TSortamentEx only, and last the
    // display value.
    if (!proposedName_.isEmpty()) return proposedName_;
    const QString derived = ModelCast<TSortamentEx>(native_) ? TextOf(native_, u"derivedName") : QString();
    return derived.isEmpty() ? TextOf(native_, u"displayValue") : derived;
}

QString TCodeAssignmentLogic::CodifierCode() const { return coded_ ? coded_->fullCode() : QString(); }

QString TCodeAssignmentLogic::OwnCode() const { return TextOf(native_, u"persistentCodificationCode"); }

QString TCodeAssignmentLogic::GroupCode() const { return TextOf(group_, u"fullCode"); }

bool TCodeAssignmentLogic::Choose(int index) {
    if (index < 0 || index >= int(pages_.size())) return false;
    TCodeItemPage& page = *pages_[size_t(index)];
    if (!page.CanChoose()) return false;
    TCodificationCode* chosen = nullptr;
    const TCodeChoiceWindows windows = CodeChoiceWindows(space_);
    if (!page.Item()->codificationTable()) {
        if (windows.TypoSizeCodes) windows.TypoSizeCodes(space_, coded_);
        // The typo-size window returns no code, so it is read from the size afterwards. A code the
        // size had before counts as chosen too.
        if (auto* size = ModelCast<TTypoSizeValue>(page.SubObject())) chosen = size->codificationCode();
    } else if (windows.TableCodes) {
        TCodificationCode* current = page.CurrentCode();
        chosen = ModelCast<TCodificationCode>(windows.TableCodes(
            space_, page.Item()->codificationTable(), page.SubObject(), current ? current->attributeItem() : nullptr));
    }
    // A choice that yields nothing leaves the page's earlier code in place.
    if (!chosen) return false;
    page.Attach(chosen);
    return true;
}

bool TCodeAssignmentLogic::CanConfirm() const {
    // With no pages the loop would find nothing missing, so an object to which no template item
    // applies is refused here.
    if (pages_.empty()) return false;
    for (const auto& page : pages_)
        if (!page->CurrentCode()) return false;
    return true;
}

void TCodeAssignmentLogic::Confirm() {
    if (finished_ || !CanConfirm()) return;
    // The full code is written before the commit, which puts it in the same undo block as the
    // pieces.
    ModelCast<TNameAbleObject>(native_)->SetCode(coded_->fullCode());
    finished_ = true;
    confirmed_ = true;
    if (started_) space_.UndoManager()->Commit();
}

void TCodeAssignmentLogic::Cancel() {
    if (finished_) return;
    finished_ = true;
    // The rollback can remove the codification object made in this block, so the pointer and the
    // pages are dropped before it runs.
    coded_ = nullptr;
    pages_.clear();
    if (started_) space_.UndoManager()->RollBack();
}

}  // namespace materials
