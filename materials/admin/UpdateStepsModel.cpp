// The steps that repair and complete the catalog through the business model (rows 15 to 20).

#include "materials/admin/ApplyAbility.h"
#include "materials/foundation/QueryHelper.h"
#include "materials/admin/UpdateDataBase.h"

#include "materials/catalog/core/CatalogSpace.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/ProgressIndicator.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/services/RegistryConfig.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/codification/Codification.h"

#include <QSqlError>
#include <QSqlQuery>

namespace materials {

namespace {

// Repairs and completes the catalog by loading it as business objects, finding them with
// expressions through this helper, changing them and saving. Where rows are faster or safer to
// change in bulk, the steps switch to SQL, and then the order of Save, Unload and Load keeps the
// loaded objects and the tables in agreement. Codifier uses typoSizeCodes_ and objectCodeIds_,
// filled earlier by ObsoleteData, and TypoSizeDesignations hands out object ids itself through
// nextId_. Some steps unload through a guard object, while TUDocuments and Codifier do so inside
// their own try blocks, and DataFixes calls neither Save nor Unload.
std::vector<om::Object*> Objects(TObjectSpace& space, const QString& expression) {
    return TCatalogSpace::ObjectsOf(space.Evaluator()->Evaluate(expression));
}

// Unloads the model when the step ends, whatever happened (the steps that must not leave it loaded).
class TUnloadAtEnd {
public:
    explicit TUnloadAtEnd(const std::function<void()>& unload) : unload_(unload) {}
    ~TUnloadAtEnd() {
        // Destructors are noexcept by default, so an exception leaving this one would terminate
        // the program.
        try {
            unload_();
        } catch (...) {
            // A failed save of the unload ends the run through the step's own failure or the stamp's unload.
        }
    }

private:
    // Holds a copy, not a reference: the lambda passed in becomes a temporary std::function that
    // is gone once the guard has been constructed.
    std::function<void()> unload_;
};

// The stored value is raw bytes; DataFixes writes it back with toUtf8, so both directions must
// keep the same encoding.
QString ConfigText(om::Object* config) { return QString::fromUtf8(config->get(u"Config").toBytes()); }

}  // namespace

// ---- row 15 ----

void TUpdateDataBase::DataFixes() {
    if (!Load()) return;
    om::Object* config = space_.GetSysConfig();
    if (!config) return;
    // The configuration text doubles as a record of finished fixes, one marker per line.
    QStringList lines = ConfigText(config).split(u'\n', Qt::SkipEmptyParts);
    // Trimming lets a marker match even when the text has Windows line ends, where splitting
    // leaves a carriage return on each line.
    for (QString& line : lines) line = line.trimmed();
    // Runs a fix unless its marker is already present. The marker is added after the work, so a
    // fix that throws stays unmarked and is tried again next time. Each call writes the whole list
    // back, which keeps the lines that were there before.
    const auto fix = [&](const char* marker, const std::function<void()>& work) {
        const QString name = QString::fromLatin1(marker);
        if (lines.contains(name)) return;
        work();
        lines << name;
        config->set(u"Config", lines.join(u'\n').toUtf8());
    };
    int done = 0;
    fix("designationPatternMasks", [&] {
        const std::vector<om::Object*> found = Objects(space_, QStringLiteral("PropDef.allInstances->select(options=-1)"));
        // This return leaves only the lambda, so a catalog without such a definition is still
        // marked as done.
        if (found.empty()) return;
        auto* masks = ModelCast<TUserConfig>(config)->OpenKey(QStringLiteral("designationPatternMasks"));
        // Every item text of the first definition found becomes a key under
        // designationPatternMasks. The items are read through that definition, so it can be
        // deleted only after the loop.
        for (om::Object* item : found.front()->list(u"items").items())
            masks->OpenKey(item->get(u"itemValue").toString());
        found.front()->deleteObject();
    });
    Bar(++done, 5);
    fix("designationPatternGosts", [&] {
        static const std::pair<const char*, const char*> renames[] = {
            {"sortamentMaterial.gost_TU.name", "sortamentMaterial.gost_TU.gost.name"},
            {"sortamentMaterial.sortament.gost_Sort.name", "sortamentMaterial.sortament.gost_Sort.gost.name"},
            {"sortamentMaterial.material.gost_MAT.name", "sortamentMaterial.material.gost_MAT.gost.name"}};
        // An expression must equal an old path in full, ignoring case. One that already has the
        // added gost part matches none of the three, and a longer expression that merely contains
        // an old path is left alone.
        for (om::Object* field : Objects(space_, QStringLiteral("FieldDef.allInstances->select(fieldType=0)"))) {
            const QString expression = field->get(u"expression").toString();
            for (const auto& [from, to] : renames)
                if (expression.compare(QLatin1String(from), Qt::CaseInsensitive) == 0)
                    field->set(u"expression", QString::fromLatin1(to));
        }
    });
    Bar(++done, 5);
    fix("fieldDefOrdering", [&] {
        for (om::Object* pattern : Objects(space_, QStringLiteral("DesignationPattern.allInstances"))) {
            // Caught per pattern, so that one that cannot be renumbered does not keep the others
            // from it.
            try {
                RenumberDesignationFields(ModelCast<TDesignationPattern>(pattern));
            } catch (const std::exception&) {
            }
        }
    });
    Bar(++done, 5);
    fix("propDefDomains", [&] {
        const auto setDomain = [&](const QString& expression, int kind) {
            for (om::Object* group : Objects(space_, expression))
                group->set(u"propDefDomainNative", om::Value(space_.GetPropDefDomain(kind)));
        };
        // The three calls run from general to specific and later ones overwrite earlier ones. A
        // group of type 16 that also holds a definition used in a designation pattern goes from
        // domain 0 to 1 and ends with 2, so the order must not change.
        setDomain(QStringLiteral("PropDefGroup.allInstances"), 0);
        setDomain(QStringLiteral("PropDefGroup.allInstances->select(groupType=16)"), 1);
        setDomain(QStringLiteral("DesignationPattern.allInstances.fieldDef.propDef.parents->filterOnType(PropDefGroup)->asSet"), 2);
    });
    Bar(++done, 5);
    fix("userUnits", [&] {
        if (TRegistryConfig* registry = GetRegistryConfig()) registry->LoadMeasurementBindings();
    });
    Bar(++done, 5);
}

// ---- row 16 ----

void TUpdateDataBase::OrderSizes() {
    // Numbers the size definitions of each sortament from 1 in the order of their ids, and writes
    // the number into options.
    if (!Load()) return;
    // Created only after a successful Load; from here on every way out of the method unloads the
    // model.
    TUnloadAtEnd unload([this] { Unload(); });
    const std::vector<om::Object*> sortaments = Objects(space_, QStringLiteral("Sortament.allInstances"));
    std::map<om::Object*, std::vector<om::Object*>> bySortament;
    // All links are fetched once and grouped by sortament, which avoids a separate search for each
    // sortament.
    for (om::Object* link : Objects(space_, QStringLiteral("SortamentPropDef.allInstances")))
        bySortament[link->get(u"sortament").toObject()].push_back(link);
    int done = 0;
    for (om::Object* sortament : sortaments) {
        if (!error_.isEmpty()) break;
        auto& links = bySortament[sortament];
        // The evaluated list is not relied on for order. Links with ids 57, 31 and 44 are sorted
        // to 31, 44, 57 and get options 1, 2 and 3.
        std::stable_sort(links.begin(), links.end(), [](om::Object* a, om::Object* b) {
            return a->get(u"boldID").toInt() < b->get(u"boldID").toInt();
        });
        int position = 0;
        for (om::Object* link : links) link->set(u"options", ++position);
        Bar(++done, int(sortaments.size()));
    }
    // After an error the new numbers are not saved by this step, so a half-numbered catalog is not
    // written here.
    if (error_.isEmpty()) Save();
}

// ---- row 17 ----

void TUpdateDataBase::Applicability() {
    if (!Load()) return;
    TUnloadAtEnd unload([this] { Unload(); });
    // Clears the applicability bit on all objects of these classes first, so that marks from
    // earlier do not survive beside the ones worked out below.
    for (const char* cls : {"SortamentMaterial", "Material", "Sortament", "MaterialGroup", "SortamentGroup", "Shape",
                            "ShapeGroup", "Processing", "ProcessingGroup", "Gost_Mat", "Gost_Sort", "Gost_TU",
                            "GostGroup"})
        for (om::Object* object : Objects(space_, QString::fromLatin1(cls) + QStringLiteral(".allInstances")))
            SetOptionsBit(object, kAbilityBit, false);
    TApplyAbilityList& list = GetApplyAbilityList();
    // A sortament material qualifies when at least one of its sortamentEx entries has options
    // below 2: entries with 1 and 3 are enough, entries with 2 and 3 are not.
    for (const char* expression : {"SortamentMaterial.allInstances->select(sortamentEx->select(options<2)->notEmpty)",
                                   "Material.allInstances->select(ability=1)"})
        for (om::Object* object : Objects(space_, QString::fromLatin1(expression))) list.AddMaterial(object, false);
    TProgressIndicator indicator;
    BindIndicator(indicator);
    // The list only gathers materials until this call, so both expressions must have been
    // processed by now, and the result is saved afterwards.
    list.Apply(&indicator, true, true);
    Save();
}

// ---- row 18 ----

void TUpdateDataBase::TUDocuments() {
    // Carries a hidden parameter of each document's designation pattern over into its options and
    // removes the pattern's first article. Documents without a pattern just move the bar.
    try {
        if (!Load()) return;
        const std::vector<om::Object*> documents = Objects(space_, QStringLiteral("GOST_TU.allInstances"));
        int done = 0;
        for (om::Object* document : documents) {
            if (auto* pattern = ModelCast<TDesignationPattern>(document->get(u"designationPattern").toObject())) {
                // A missing parameter counts as 1, so the bit is set unless the text says
                // otherwise. After trimming, "0" and "false" in any letter case leave it alone;
                // any other text turns options 3 into 11, and a bit already set stays set.
                const QString dlp = pattern->GetHiddenParam(QStringLiteral("DLP"), QStringLiteral("1")).trimmed();
                if (dlp != u"0" && dlp.compare(u"false", Qt::CaseInsensitive) != 0)
                    pattern->setOptions(pattern->options() | 8);
                // An article that cannot be deleted is passed over, and the remaining documents
                // are still handled.
                try {
                    const std::vector<om::Object*> articles = pattern->list(u"article").items();
                    if (!articles.empty()) articles.front()->deleteObject();
                } catch (const std::exception&) {
                }
            }
            Bar(++done, int(documents.size()));
        }
        Save();
        Unload();
    } catch (const std::exception& e) {
        // The program's own exceptions carry their text as a QString; others offer only what(),
        // which is read as UTF-8.
        Fail(UpdateMessage(umTUDocuments, {dynamic_cast<const EMaterialsError*>(&e)
                                               ? static_cast<const EMaterialsError&>(e).Message()
                                               : QString::fromUtf8(e.what())}));
    }
}

// ---- row 19 ----

void TUpdateDataBase::Codifier() {
    // Works in phases that alternate between the model and SQL. Each phase depends on the one
    // before, and any exception ends the step with a single codifier message.
    try {
        if (!Load()) return;
        om::System& system = *space_.GetSystem();
        int done = 0;
        const int total = 8;
        EnsureCodificationTopics(system);
        // 1: groups and attributes that no longer serve.
        for (const char* expression : {"CodificationGroup.allInstances->select((status <> 0) or (name=''))",
                                       "CodificationAttribute.allInstances->select(status <> 0)"})
            for (om::Object* object : Objects(space_, QString::fromLatin1(expression)))
                if (!object->isDeleted()) object->deleteObject();
        Bar(++done, total);
        // 2, 3: the typo-size attribute, and every sortament's table of typo-size codes with its stored width.
        EnsureTypoSizeAttribute(system);
        for (om::Object* object : Objects(space_, QStringLiteral("Sortament.allInstances"))) {
            auto* sortament = ModelCast<TSortament>(object);
            TCodificationTable* table = EnsureTypoSizeCodeTable(sortament);
            // Text that is no number keeps the default width.
            bool numeric = false;
            // toInt returns 0 for text that is no number, so the flag and not the result decides:
            // "3" gives 3, a missing parameter gives 2, and "abc" falls back to 2 instead of 0.
            const int codeSize =
                sortament->GetHiddenParam(QStringLiteral("CodeSize"), QStringLiteral("2")).toInt(&numeric);
            table->setCodeSize(numeric ? codeSize : 2);
            const std::vector<om::Object*> articles = sortament->list(u"article").items();
            if (!articles.empty()) articles.front()->deleteObject();
        }
        Bar(++done, total);
        // 4: the typo-size codes kept from the obsolete tables.
        for (const auto& [code, id] : typoSizeCodes_)
            if (auto* size = ModelCast<TTypoSizeValue>(space_.FetchObjectById(id)); size && !code.isEmpty())
                SetTypoSizeCode(size, code);
        Bar(++done, total);
        // 5: object codes of items without a table go below the model.
        Save();
        Unload();
        Text(UpdateMessage(umCodifier1));
        // An object has a row in BOLD_OBJECT and one in its class table under the same id, so both
        // must go.
        for (int id : objectCodeIds_)
            for (const char* table : {"BOLD_OBJECT", "CODIFICATIONOBJECTCODE"})
                schema_.Execute(QStringLiteral("DELETE FROM %1 WHERE BOLD_ID = ?").arg(QLatin1String(table)), {id});
        Bar(++done, total);
        // 6: the coded sortament instances take the codes of their typo-sizes.
        Text(UpdateMessage(umCodifier2));
        // The unload above ended the life of the earlier objects, so the system is fetched anew
        // and the reference from the start of the method is not used again.
        if (!Load()) return;
        LinkTypoSizeCodes(*space_.GetSystem(), ltkWholeCatalog, nullptr);
        Save();
        Bar(++done, total);
        // 7: every attribute has an empty value, which takes the codes of its " PRIVATE" value.
        Text(UpdateMessage(umCodifier3));
        // Pairs are only collected here and moved by SQL later, once every empty value has been
        // saved.
        std::vector<std::pair<TCodificationAttributeItem*, TCodificationAttributeItem*>> privates;  // (empty, " PRIVATE")
        for (om::Object* attribute : Objects(space_, QStringLiteral("CodificationAttribute.allInstances"))) {
            auto* typed = ModelCast<TCodificationAttribute>(attribute);
            TCodificationAttributeItem* empty = nullptr;
            TCodificationAttributeItem* hidden = nullptr;
            for (TCodificationAttributeItem* item : typed->items()) {
                // The first match wins for both kinds. The leading space is part of the " PRIVATE"
                // text and must be kept in the comparison.
                if (!empty && item->itemValue().isEmpty()) empty = item;
                if (!hidden && item->itemValue() == u" PRIVATE") hidden = item;
            }
            if (!empty) {
                empty = typed->items().AddNew();
                empty->setItemValue(QString());
                empty->setStatus(0);
            }
            if (hidden) privates.emplace_back(empty, hidden);
        }
        // A newly added empty value needs its row in the database before any code is pointed at
        // it.
        Save();
        for (const auto& [empty, hidden] : privates) {
            const int emptyId = empty->get(u"boldID").toInt();
            const int hiddenId = hidden->get(u"boldID").toInt();
            // The codes move before their old value is deleted, so none is left pointing at a
            // missing row. With ids 900 for the empty value and 412 for the hidden one, codes of
            // 412 become codes of 900, then row 412 goes from both tables.
            schema_.Execute(QStringLiteral("UPDATE CODIFICATIONCODE SET ATTRIBUTEITEM = ? WHERE ATTRIBUTEITEM = ?"),
                            {emptyId, hiddenId});
            schema_.Execute(QStringLiteral("DELETE FROM CODIFICATIONATTRIBUTEITEM WHERE BOLD_ID = ?"), {hiddenId});
            schema_.Execute(QStringLiteral("DELETE FROM BOLD_OBJECT WHERE BOLD_ID = ?"), {hiddenId});
        }
        Bar(++done, total);
        // The loaded objects no longer match the rows just changed, so the model is let go at
        // once.
        Unload();
        // Phases 2 and 3 share one bar step, which leaves the counter at 6 here; this call fills
        // the bar.
        Bar(total, total);
    } catch (const std::exception& e) {
        Fail(UpdateMessage(umCodifier, {dynamic_cast<const EMaterialsError*>(&e) ? static_cast<const EMaterialsError&>(e).Message()
                                                                                 : QString::fromUtf8(e.what())}));
    }
}

// ---- row 20 ----

void TUpdateDataBase::TypoSizeDesignations() {
    // Gives every sortament a fresh auxiliary pattern through the model and writes one hidden
    // value per typo-size by SQL, with ids counted by this step.
    if (!Load()) return;
    // The inner progress display is closed here as well, so an early return or an exception does
    // not leave it on screen.
    TUnloadAtEnd unload([this] {
        if (view_) view_->ShowInner(false, QString());
        Unload();
    });
    om::System& system = *space_.GetSystem();
    TPropDef* hidden = GetHiddenPropDef(system);
    // The hidden definition must be in the database before rows refer to its id, and saving it may
    // use up ids, so the next free id is read only afterwards.
    Save();
    nextId_ = ReadNextBoldId();
    if (!error_.isEmpty()) return;
    // The map must be read before TypeOfClass can find the number of PROPVALUE.
    ReadTypeMap();
    const int valueType = TypeOfClass(QStringLiteral("PROPVALUE"));
    const int hiddenId = hidden->get(u"boldID").toInt();
    // How many typo-sizes each sortament has, read in one pass.
    std::map<qint64, int> counts;
    {
        QSqlQuery rows(schema_.Database());
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("SELECT SORTAMENT, COUNT(*) FROM TYPOSIZEVALUE GROUP BY SORTAMENT")))
            Fail(DatabaseErrorText(rows.lastError()));
        while (rows.next()) counts[rows.value(0).toLongLong()] = rows.value(1).toInt();
    }
    if (view_) view_->ShowInner(true, UpdateMessage(umTypoSizes));
    const std::vector<om::Object*> sortaments = Objects(space_, QStringLiteral("Sortament.allInstances"));
    int done = 0;
    for (om::Object* object : sortaments) {
        if (!error_.isEmpty()) break;
        auto* sortament = ModelCast<TSortament>(object);
        // The old pattern is removed first, so the sortament does not keep two.
        if (om::Object* old = sortament->get(u"designationPattern").toObject()) old->deleteObject();
        TDesignationPattern* pattern = CreateAuxiliaryPattern(sortament);
        pattern->setDeleteLeadingPrefix(true);
        pattern->setHideEmptySizes(true);
        const int sortamentId = sortament->get(u"boldID").toInt();
        // A sortament without typo-sizes has no entry in the grouped result; its count is 0 and
        // the SQL part is skipped, though it still gets its pattern.
        const auto found = counts.find(sortamentId);
        const int count = found == counts.end() ? 0 : found->second;
        if (count > 0) {
            // Each typo-size gets its auxiliary value (the typo-size's text) with the next id, in the order of the
            // typo-sizes' ids, and the value's object row: two statements over the sortament's typo-sizes.
            const auto run = [this](const QString& sql, const QVariantList& values) {
                QSqlQuery query(schema_.Database());
                bool ok = query.prepare(sql);
                for (qsizetype i = 0; ok && i < values.size(); ++i) query.bindValue(int(i), values.at(i));
                if (!ok || !query.exec()) Fail(DatabaseErrorText(query.lastError()));  // ends the step
            };
            // ROW_NUMBER starts at 1, hence nextId_ - 1 as the base. With nextId_ 5000 and
            // typo-sizes 12, 15 and 40, the values get ids 5000, 5001 and 5002, each with
            // PROPHAVINGOBJECT set to its typo-size. The bound values must follow the order of the
            // question marks: base, type, definition, sortament.
            run(QStringLiteral("INSERT INTO PROPVALUE (BOLD_ID, BOLD_TYPE, OPTIONS, BU_MAX, BU_MIN, BU_ORIGIN, FORMATTYPE, "
                               "TEXTVALUE, ENUMITEM, CONTEXT, PROPDEF, PROPHAVINGOBJECT) SELECT ? + ROW_NUMBER() OVER "
                               "(ORDER BY BOLD_ID), ?, 0, 0, 0, 0, 4, CAST(ITEMVALUE AS TEXT), -1, -1, ?, BOLD_ID FROM "
                               "TYPOSIZEVALUE WHERE SORTAMENT = ? ORDER BY BOLD_ID"),
                {nextId_ - 1, valueType, hiddenId, sortamentId});
            // Picks the new rows by their id range alone, 5000 up to but not including 5003 in the
            // example, so the count read earlier must equal the number of rows inserted.
            run(QStringLiteral("INSERT INTO BOLD_OBJECT (BOLD_ID, BOLD_TYPE) SELECT BOLD_ID, BOLD_TYPE FROM PROPVALUE "
                               "WHERE BOLD_ID >= ? AND BOLD_ID < ? ORDER BY BOLD_ID"),
                {nextId_, nextId_ + count});
            // Moves past the block just used; otherwise the next sortament would insert the same
            // ids again.
            nextId_ += count;
            Inner(count, count);
        }
        Bar(++done, int(sortaments.size()));
    }
    // The counter is stored before the model is saved, so that it already covers the ids inserted
    // by SQL.
    SaveNextBoldId();
    // Marks the parts of the key where DataFixes put the mask texts. Without a system
    // configuration the pointer is null and the loop is skipped.
    if (om::Object* masks = space_.GetSysConfig()
                                ? ModelCast<TUserConfig>(space_.GetSysConfig())->OpenKey(QStringLiteral("designationPatternMasks"))
                                : nullptr)
        for (om::Object* part : masks->list(u"parts").items()) part->set(u"data", QStringLiteral("dpmask"));
    if (error_.isEmpty()) Save();
}

}  // namespace materials
