#include "materials/catalog/sortament/SortamentWindows.h"
#include "materials/catalog/wizards/WizardWindows.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/EditString.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/sortament/TypoSizeFrameLogic.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/wizards/MaterialsWizard.h"
#include "materials/forms/WizardForm.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/catalog/core/tests/ValueDialogStandIn.h"
#include "materials/properties/DesignationDelegates.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/properties/Designations.h"

#include "materials/foundation/RegistryXML.h"
#include "platform/testing/ControlsShown.h"

#include <QCheckBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QWindow>

#include <deque>

namespace materials::catalogtest {
namespace {

QString ShotPath(const QString& name) { return QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(name); }

// The prefix dialog's two histories over a run.
class PrefixDialogTest : public CatalogFixture {
protected:
    PrefixDialogTest() { ResetPrefixSuffixHistories(); }
    ~PrefixDialogTest() override { ResetPrefixSuffixHistories(); }

    // Runs the dialog: what it showed first, then types `typed` and closes it with OK or cancel.
    bool Ask(int history, const QString& typed, bool ok, QString* shown = nullptr, QString* text = nullptr) {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& form = dynamic_cast<TfrmEditString&>(dialog);
            if (shown) *shown = form.NameEdit()->text();
            if (!picture.isEmpty()) {
                form.show();
                form.grab().save(ShotPath(picture));
                picture.clear();
            }
            form.NameEdit()->setText(typed);
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
        QString result = QStringLiteral("given");
        const bool answer = EditPrefixSuffix(QStringLiteral("Префикс для \"Диаметр\""), history, result, 50);
        if (text) *text = result;
        return answer;
    }
    QString picture;
};

TEST_F(PrefixDialogTest, EachHistoryOffersItsLastTextAndKeepsWhatWasTyped) {
    QString shown, text;
    picture = QStringLiteral("PrefixDialog.png");
    EXPECT_TRUE(Ask(0, QStringLiteral("  x "), true, &shown, &text));
    EXPECT_EQ(shown, QStringLiteral(",00"));
    EXPECT_EQ(text, QStringLiteral("x"));
    EXPECT_TRUE(Ask(0, QStringLiteral("x"), true, &shown));
    EXPECT_EQ(shown, QStringLiteral("x"));
    EXPECT_TRUE(Ask(1, QStringLiteral(",0"), true, &shown));
    EXPECT_EQ(shown, QStringLiteral(",00"));
    // A text already there leaves the history as it was, and its last entry is shown next time.
    EXPECT_EQ(PrefixSuffixHistory(1), (QStringList{QStringLiteral("0"), QStringLiteral(",0"), QStringLiteral(",00")}));
    // Cancelled: the typed text is kept all the same, the answer is false.
    EXPECT_FALSE(Ask(1, QStringLiteral("мм"), false, nullptr, &text));
    EXPECT_EQ(text, QStringLiteral("мм"));
    EXPECT_EQ(PrefixSuffixHistory(1).last(), QStringLiteral("мм"));
    EXPECT_EQ(PrefixSuffixHistory(0).last(), QStringLiteral("x"));
}

// The typo-size window and editor on the demo catalog's round bar ("Круг", one defined size "d", eleven sizes).
class TypoSizesWindowTest : public CatalogFixture {
protected:
    TypoSizesWindowTest() : saved(ModelServicesSnapshot::Take()) {
        InstallDesignationServices();
        const TDemoCatalogCounts counts = LoadDemoCatalog(*space);
        loadedSortaments = counts.Sortaments;
        // A typo-size is named by its diameter in millimetres (the catalog keeps metres); a prefix "XXL" makes a
        // designation that cannot be formed.
        const auto build = DesignationServices::Installed().buildDesignation;
        DesignationServices::Installed().buildDesignation = [build](om::Object& object, int mode) {
            if (!object.isA(u"TypoSizeValue")) return build(object, mode);
            QString designation;
            for (om::Object* value : object.list(u"propValue").items()) {
                if (value->isDeleted() || TextOf(LinkOf(value, u"propDef"), u"name") != QStringLiteral("Диаметр d")) continue;
                if (value->get(u"prefix").toString() == QLatin1String("XXL")) return QStringLiteral("Обозначение не сформировано");
                designation = value->get(u"prefix").toString() + QString::number(qRound(value->get(u"bu_Origin").toDouble() * 1000));
            }
            return designation;
        };
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        for (om::Object* s : space->EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr))
            if (TextOf(s, u"name") == QStringLiteral("Круг")) bar = s;
        // The pattern shows the diameter beside the inherited designation.
        if (bar) {
            diameter = bar->list(u"propDef").items().front();
            om::Object* field = system->create(u"FieldDef");
            field->set(u"designationPattern", LinkOf(bar, u"designationPattern"));
            field->set(u"fieldType", qint32(1));
            field->set(u"propDef", diameter);
            field->set(u"nativeNumb", qint32(5));
            auto* pattern = ModelCast<TDesignationPattern>(LinkOf(bar, u"designationPattern"));
            std::vector<TFieldDef*> left;
            for (om::Object* f : pattern->list(u"fieldDef").items()) left.push_back(ModelCast<TFieldDef>(f));
            ApplyPatternControl(pattern, {left, {}, {}, {}});
            RenumberDesignationFields(pattern);
        }
    }
    ~TypoSizesWindowTest() override { saved.Restore(); }

    QStringList Designations(TSortamentTypoSizesLogic& logic) {
        QStringList out;
        for (om::Object* size : logic.TypoSizes().Objects()) out << TextOf(size, u"itemValue");
        return out;
    }
    void Select(TSortamentTypoSizesLogic& logic, std::initializer_list<int> rows) {
        logic.Selection().clearSelection();
        for (int row : rows)
            logic.Selection().select(logic.TypoSizes().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        logic.Selection().setCurrentIndex(logic.TypoSizes().index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
    int LivingSizes() { return int(LivingOf(space->ListOf(bar, u"typoSizeValue")).size()); }

    ModelServicesSnapshot saved;
    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    om::Object* bar = nullptr;
    om::Object* diameter = nullptr;
    int loadedSortaments = 0;
};

TEST_F(TypoSizesWindowTest, TheFilterFindsAPlainPieceAndAnEmptyListDisablesOk) {
    ASSERT_TRUE(bar) << loadedSortaments;
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    EXPECT_EQ(logic.TypoSizes().Count(), 11);
    EXPECT_EQ(window.StatusPanel()->text(), QStringLiteral("Сортамент: ") + TextOf(bar, u"nameAndDocument"));
    window.Locator()->setText(QStringLiteral("3"));
    EXPECT_EQ(Designations(logic), (QStringList{QStringLiteral("30"), QStringLiteral("36")}));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    // Characters of patterns are looked for as they stand.
    for (const char* typed : {"[", "3.", "(", "*"}) {
        window.Locator()->setText(QString::fromLatin1(typed));
        EXPECT_EQ(logic.TypoSizes().Count(), 0) << typed;
        EXPECT_FALSE(window.OkButton()->isEnabled()) << typed;
    }
    window.Locator()->clear();
    EXPECT_EQ(logic.TypoSizes().Count(), 11);
    EXPECT_TRUE(window.OkButton()->isEnabled());
    window.RollBackOpenBlock();
}

// "Шаблон обозначения" opens the sortament's pattern in the pattern editor.
TEST_F(TypoSizesWindowTest, TheDesignationPatternCommandOpensTheSortamentsPattern) {
    ASSERT_TRUE(bar);
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    std::vector<om::Object*> edited;
    logic.RunPatternEditor = [&](TDesignationPattern* pattern) {
        edited.push_back(pattern);
        return false;
    };
    ASSERT_TRUE(logic.ActionDesignPattern()->isEnabled());
    logic.ActionDesignPattern()->trigger();
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0], LinkOf(bar, u"designationPattern"));
    EXPECT_EQ(logic.TypoSizes().Count(), 11);
    window.RollBackOpenBlock();
}

TEST_F(TypoSizesWindowTest, DeleteAsksByDesignationOrByNumber) {
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    Select(logic, {2});
    boxes.Answer(idNo);
    logic.Delete();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Удаление типоразмера приведет к удалению экземпляров сортамента.\n"
                                                "Удалить типоразмер: \"14\"?"));
    Select(logic, {0, 1, 4});
    boxes.Answer(idNo);
    logic.Delete();
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Удаление типоразмеров приведет к удалению экземпляров сортамента.\n"
                                                "Удалить выбранные типоразмеры (3 шт.)?"));
    EXPECT_EQ(LivingSizes(), 11);
    // A typo-size with instances: the instances are listed, and on Yes go with it; their material links go to the
    // applicability follow-up.
    std::vector<om::Object*> queued;
    RegisterFollowUpList(QStringLiteral("applicability"), [&](om::Object& object) { queued.push_back(&object); });
    om::Object* fourteen = logic.TypoSizes().ObjectAt(2);
    const std::vector<om::Object*> instances = LivingOf(space->ListOf(fourteen, u"sortamentEx"));
    ASSERT_FALSE(instances.empty());
    int listed = 0;
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& confirm = dynamic_cast<TfrmCanDeleteTSV&>(dialog);
            listed = confirm.Instances().Count();
            confirm.OkButton()->click();
            return dialog.result();
        });
        Select(logic, {2});
        boxes.Answer(idYes);
        logic.Delete();
    }
    UnregisterFollowUpList(QStringLiteral("applicability"));
    EXPECT_EQ(listed, int(instances.size()));
    EXPECT_TRUE(fourteen->isDeleted() || !IsLiving(fourteen));
    std::vector<om::Object*> pairs;
    for (om::Object* instance : instances) {
        EXPECT_FALSE(IsLiving(instance));
        pairs.push_back(LinkOf(instance, u"sortamentMaterial"));
    }
    for (om::Object* pair : UniqueLivingOf(pairs))
        EXPECT_NE(std::find(queued.begin(), queued.end(), pair), queued.end());
    EXPECT_EQ(LivingSizes(), 10);
    // Cancelled, the window takes every deletion back.
    window.RollBackOpenBlock();
    EXPECT_EQ(LivingSizes(), 11);
    for (om::Object* instance : instances) EXPECT_FALSE(instance->isDeleted());
    window.Open(bar, nullptr);
    // A typo-size without instances goes on Yes at once.
    om::Object* fresh = AddTypoSizeValue(ModelCast<TSortament>(bar), false);
    fresh->set(u"itemValue", QStringLiteral("99"));
    logic.FocusTypoSizeValue(fresh);
    boxes.Answer(idYes);
    logic.Delete();
    EXPECT_EQ(LivingSizes(), 11);
    window.RollBackOpenBlock();
}

TEST_F(TypoSizesWindowTest, ExtendedModeOffShowsEveryTypoSizeAndMenusOfferNoTextFields) {
    // A text property in the pattern beside the diameter.
    om::Object* pattern = LinkOf(bar, u"designationPattern");
    ASSERT_TRUE(pattern);
    om::Object* mark = system->create(u"PropDef");
    mark->set(u"name", QStringLiteral("Марка"));
    mark->set(u"propType", qint32(2));
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", pattern);
    field->set(u"fieldType", qint32(1));
    field->set(u"propDef", mark);
    field->set(u"nativeNumb", qint32(99));
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    logic.BuildFieldMenus();
    const auto names = [&](int kind) {
        QStringList out;
        for (om::Object* def : logic.MenuDefinitions(kind)) out << TextOf(def, u"name");
        return out;
    };
    // Show and hide offer every property of the pattern; prefix and suffix neither the text property nor the
    // auxiliary one.
    const QString hidden = TextOf(GetHiddenPropDef(*system), u"name");
    const auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    for (int kind : {gkShow, gkHide})
        EXPECT_EQ(sorted(names(kind)), sorted({QStringLiteral("Диаметр d"), QStringLiteral("Марка"), hidden}));
    for (int kind : {gkPrefix, gkSuffix}) {
        EXPECT_EQ(names(kind), QStringList{QStringLiteral("Диаметр d")});
        EXPECT_EQ(logic.FieldMenu(kind)->actions().size(), 1);
    }
    // Extended mode shows the field actions; "show differing" lists the typo-sizes whose designation changed.
    EXPECT_FALSE(logic.ActionPrefix()->isVisible());
    logic.ActionExtended()->setChecked(true);
    EXPECT_TRUE(logic.ActionPrefix()->isVisible());
    EXPECT_FALSE(window.TypoSizeGrid()->isColumnHidden(1));
    window.show();
    ProcessEvents();
    window.grab().save(ShotPath(QStringLiteral("TypoSizesExtended.png")));
    // One typo-size whose inherited designation differs from the pattern's.
    om::Object* fourteen = nullptr;
    for (om::Object* size : logic.TypoSizes().Objects())
        if (TextOf(size, u"itemValue") == QLatin1String("14")) fourteen = size;
    ASSERT_TRUE(fourteen);
    LinkOf(fourteen, u"hiddenPropValue")->set(u"textValue", QStringLiteral("14а"));
    logic.ActionFilter()->setChecked(true);
    EXPECT_EQ(Designations(logic), QStringList{QStringLiteral("14")});
    logic.ActionExtended()->setChecked(false);
    EXPECT_FALSE(logic.ActionFilter()->isChecked());
    EXPECT_EQ(logic.TypoSizes().Count(), 11);
    EXPECT_TRUE(window.TypoSizeGrid()->isColumnHidden(1));
    EXPECT_FALSE(logic.ActionPrefix()->isVisible());
    ProcessEvents();
    window.grab().save(ShotPath(QStringLiteral("TypoSizes.png")));
    window.RollBackOpenBlock();
}

TEST_F(TypoSizesWindowTest, AGroupPrefixCountsTheTypoSizesItCouldNotName) {
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    logic.BuildFieldMenus();
    ASSERT_FALSE(logic.MenuDefinitions(gkPrefix).empty());
    om::Object* diameter = logic.MenuDefinitions(gkPrefix).front();
    QString asked;
    logic.AskText = [&](int kind, om::Object*, QString& text) {
        asked = kind == gkPrefix ? QStringLiteral("prefix") : QStringLiteral("suffix");
        text = QStringLiteral("XXL");
        return true;
    };
    Select(logic, {0, 1, 2});
    logic.GroupOperation(gkPrefix, diameter);
    EXPECT_EQ(asked, QStringLiteral("prefix"));
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Не сформировано обозначение для 3 типоразмеров.\nПревышена допустимая длина обозначения."));
    // OK is refused while a designation is not formed; the window stays.
    window.OkClick();
    EXPECT_FALSE(window.Accepted());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Невозможно сохранить изменения.\n"
                                                "Не сформировано обозначение для одного или более типоразмеров."));
    // Cancelled: the question, and Yes takes every change back.
    boxes.Answer(idYes);
    window.reject();
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Отказываетесь от внесенных изменений?"));
    for (om::Object* size : LivingOf(space->ListOf(bar, u"typoSizeValue")))
        EXPECT_NE(TextOf(size, u"itemValue"), QStringLiteral("Обозначение не сформировано"));
}

TEST_F(TypoSizesWindowTest, ContinuousInputKeepsAcceptedTypoSizesAndDiscardsTheFreshOne) {
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    int shown = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmTypoSizeEditor&>(dialog);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Ввод типоразмера"));
        EXPECT_TRUE(editor.ContinueBox()->isChecked());
        TTypoSizeEditorLogic& edit = editor.Logic();
        // The first new typo-size gets a diameter of its own and is accepted; a duplicate is refused.
        om::Object* value = FindPropValue(edit.TypoSize(), ModelCast<TPropDef>(diameter), QString());
        EXPECT_TRUE(value);
        if (!value) return int(QDialog::Rejected);
        EXPECT_GE(edit.Values().IndexOf(value), 0);
        value->set(u"bu_Origin", 0.010);
        ModelCast<TPropHavingObject>(edit.TypoSize())->EnsureValidDesignation();
        editor.OkClick();
        EXPECT_EQ(edit.Designation(), QStringLiteral("10"));
        EXPECT_FALSE(boxes.Shown().empty());
        if (!boxes.Shown().empty()) {
            EXPECT_EQ(boxes.Last().Text, QStringLiteral("Типоразмер с таким обозначением уже присутствует в списке."));
        }
        value->set(u"bu_Origin", 0.077);
        ModelCast<TPropHavingObject>(edit.TypoSize())->EnsureValidDesignation();
        editor.show();
        ProcessEvents();
        editor.grab().save(ShotPath(QStringLiteral("TypoSizeEditor.png")));
        om::Object* accepted = edit.TypoSize();
        editor.OkClick();
        EXPECT_NE(edit.TypoSize(), accepted) << "continuous input goes on with a new typo-size";
        EXPECT_TRUE(IsLiving(accepted));
        ++shown;
        editor.reject();
        return int(QDialog::Rejected);
    });
    logic.Insert();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(LivingSizes(), 12);
    EXPECT_TRUE(Designations(logic).contains(QStringLiteral("77")));
    EXPECT_EQ(TextOf(logic.Focused(), u"itemValue"), QStringLiteral("77"));
    window.RollBackOpenBlock();
    EXPECT_EQ(LivingSizes(), 11);
}

// A typo-size made in the window has no instance yet: the main window's typo-size list, which shows only the
// typo-sizes with instances, shows it all the same, so that its first instance can be made there; and the list says
// how many of the pair's typo-sizes it leaves out and which switch does so.
TEST_F(TypoSizesWindowTest, ATypoSizeJustMadeIsListedBesideThoseWithInstances) {
    ASSERT_FALSE(bar->list(u"sortamentMaterial").items().empty());
    om::Object* pair = bar->list(u"sortamentMaterial").items().front();
    TTypoSizeFrameLogic frame(*space);
    frame.SetSortamentMaterial(pair);
    ASSERT_TRUE(frame.WithInstancesOnly());
    const std::vector<om::Object*> before = frame.Rows();
    const int allowed = int(space->EvaluateList(QString::fromLatin1(TTypoSizeFrameLogic::kAllowed), pair).size());
    ASSERT_LT(int(before.size()), allowed) << "the demo's pair has typo-sizes without instances";
    EXPECT_TRUE(frame.HiddenNotice().contains(QStringLiteral("(%1)").arg(allowed - int(before.size()))))
        << frame.HiddenNotice().toStdString();
    EXPECT_TRUE(frame.HiddenNotice().contains(QStringLiteral("\"Показать типоразмеры с экземплярами сортамента\"")))
        << frame.HiddenNotice().toStdString();

    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    om::Object* made = nullptr;
    TModalRunnerScope runner([&](QDialog& dialog) {
        TTypoSizeEditorLogic& edit = dynamic_cast<TfrmTypoSizeEditor&>(dialog).Logic();
        om::Object* value = FindPropValue(edit.TypoSize(), ModelCast<TPropDef>(diameter), QString());
        if (!value) return int(QDialog::Rejected);
        value->set(u"bu_Origin", 0.022);
        ModelCast<TPropHavingObject>(edit.TypoSize())->EnsureValidDesignation();
        made = edit.TypoSize();
        dynamic_cast<TfrmTypoSizeEditor&>(dialog).ContinueBox()->setChecked(false);
        dynamic_cast<TfrmTypoSizeEditor&>(dialog).OkClick();
        return int(QDialog::Accepted);
    });
    window.Logic().Insert();
    ASSERT_TRUE(IsLiving(made));
    EXPECT_EQ(TextOf(made, u"itemValue"), QStringLiteral("22"));
    EXPECT_TRUE(space->ListOf(made, u"sortamentEx").empty()) << "a new typo-size has no instance";

    frame.SetSortamentMaterial(pair);
    const std::vector<om::Object*> after = frame.Rows();
    EXPECT_NE(std::find(after.begin(), after.end(), made), after.end()) << "the typo-size just made is listed";
    EXPECT_EQ(after.size(), before.size() + 1);
    EXPECT_TRUE(frame.HiddenNotice().contains(QStringLiteral("(%1)").arg(allowed - int(before.size()))))
        << "the older typo-sizes without instances stay out: " << frame.HiddenNotice().toStdString();
    // With every allowed typo-size shown, nothing is left out and the notice goes.
    QAction base(QStringLiteral("base"));
    base.setCheckable(true);
    base.setChecked(true);
    frame.SetActionList({nullptr, &base});
    base.setChecked(false);
    EXPECT_FALSE(frame.WithInstancesOnly());
    EXPECT_TRUE(frame.HiddenNotice().isEmpty());
    window.RollBackOpenBlock();
    EXPECT_TRUE(space->MadeInThisRun().empty()) << "a typo-size rolled back leaves the list";
}

// The status column pictures whether a value is shown in the designation; the values are drawn by the property-value
// cell painter.
TEST_F(TypoSizesWindowTest, StatusPicturesAndPaintedValues) {
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    TSortamentTypoSizesLogic& logic = window.Logic();
    ASSERT_GT(logic.TypoSizes().Count(), 0);
    logic.FocusRow(0);
    TExpressionListModel& values = logic.Values();
    const int row = [&] {
        for (int r = 0; r < values.Count(); ++r)
            if (LinkOf(values.ObjectAt(r), u"propDef") == diameter) return r;
        return -1;
    }();
    ASSERT_GE(row, 0);
    om::Object* value = values.ObjectAt(row);
    const auto picture = [&] { return values.data(values.index(row, 0), Qt::DecorationRole).value<QImage>(); };
    EXPECT_TRUE(values.data(values.index(row, 0), Qt::DisplayRole).toString().isEmpty());
    ASSERT_EQ(IntOf(value, u"designationStatus"), 0);
    EXPECT_EQ(picture(), TypoSizeStatusImage(0));
    value->set(u"visibleAtDesignation", false);
    values.Refresh();
    ASSERT_EQ(IntOf(value, u"designationStatus"), 1);
    EXPECT_EQ(picture(), TypoSizeStatusImage(1));
    EXPECT_NE(TypoSizeStatusImage(0), TypoSizeStatusImage(1));
    EXPECT_TRUE(TypoSizeStatusImage(-1).isNull());
    EXPECT_FALSE(TypoSizeStatusImage(0).isNull());
    // A value whose property the pattern does not hold has no picture.
    for (int r = 0; r < values.Count(); ++r)
        if (IntOf(values.ObjectAt(r), u"designationStatus") == -1) {
            EXPECT_FALSE(values.data(values.index(r, 0), Qt::DecorationRole).isValid());
        }
    value->set(u"visibleAtDesignation", true);
    EXPECT_TRUE(qobject_cast<TPropValueCellDelegate*>(window.ValuesGrid()->itemDelegateForColumn(2)));
    window.show();
    ProcessEvents();
    window.grab().save(ShotPath(QStringLiteral("TypoSizesPictures.png")));
    // The picture is drawn in the status cell.
    const QRect cell = window.ValuesGrid()->visualRect(values.index(row, 0));
    const QImage shot = window.ValuesGrid()->viewport()->grab(cell).toImage();
    bool green = false;
    for (int y = 0; y < shot.height() && !green; ++y)
        for (int x = 0; x < shot.width() && !green; ++x) {
            const QColor c = shot.pixelColor(x, y);
            green = c.green() > 140 && c.red() < 110 && c.blue() < 110;
        }
    EXPECT_TRUE(green);
    window.RollBackOpenBlock();
}

// In the editor the value's ellipsis button and the edit column's open the value dialog for their row; the edit
// column shows none while the value cannot be changed.
TEST_F(TypoSizesWindowTest, TheEditorsEllipsisButtonsOpenTheValueDialog) {
    std::vector<om::Object*> edited;
    auto values = std::make_unique<TExtensionSet>(space->Extensions());
    values->Add<TValueDialogStandIn>([&](const TValueDialog& dialog) -> TPropValue* {
        edited.push_back(dialog.Value);
        EXPECT_EQ(dialog.Mode, 1) << "edited";
        EXPECT_EQ(dialog.Flags, 4) << "the help button alone";
        return nullptr;
    });
    {
        TfrmTypoSizeEditor editor(*space, 1, bar, false, nullptr);
        editor.Start(LivingOf(space->ListOf(bar, u"typoSizeValue")).front());
        editor.resize(620, 380);
        editor.show();
        ProcessEvents();
        QTableView* grid = editor.Grid();
        TExpressionListModel& values = editor.Logic().Values();
        ASSERT_GE(values.Count(), 2);
        ASSERT_EQ(values.columnCount(), TfrmTypoSizeEditor::kEditColumn + 1);
        EXPECT_EQ(grid->columnWidth(TfrmTypoSizeEditor::kEditColumn), 24);
        const auto clickButton = [&](int row, int column) {
            const QRect cell = grid->visualRect(values.index(row, column));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 4, cell.center().y()));
        };
        clickButton(1, 2);
        ASSERT_EQ(edited.size(), 1u);
        EXPECT_EQ(edited.back(), values.ObjectAt(1));
        EXPECT_EQ(editor.Logic().FocusedValue(), values.ObjectAt(1));
        clickButton(0, TfrmTypoSizeEditor::kEditColumn);
        ASSERT_EQ(edited.size(), 2u);
        EXPECT_EQ(edited.back(), values.ObjectAt(0));
        // A click on the value away from its button opens nothing.
        const QRect value = grid->visualRect(values.index(1, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(value.left() + 4, value.center().y()));
        EXPECT_EQ(edited.size(), 2u);
        editor.grab().save(ShotPath(QStringLiteral("TypoSizeEditorButtons.png")));
        editor.reject();
    }
    // Without the value dialog the edit column is empty and its click opens nothing.
    values.reset();
    {
        TfrmTypoSizeEditor editor(*space, 1, bar, false, nullptr);
        editor.Start(LivingOf(space->ListOf(bar, u"typoSizeValue")).front());
        editor.show();
        ProcessEvents();
        EXPECT_FALSE(editor.Logic().ActionUpdate()->isEnabled());
        const QRect cell = editor.Grid()->visualRect(editor.Logic().Values().index(0, TfrmTypoSizeEditor::kEditColumn));
        const QImage shot = editor.Grid()->viewport()->grab(cell).toImage();
        bool plain = true;
        for (int y = 2; y < shot.height() - 2; ++y)
            for (int x = 2; x < shot.width() - 2; ++x)
                if (shot.pixel(x, y) != shot.pixel(2, 2)) plain = false;
        EXPECT_TRUE(plain) << "no button drawn";
        editor.reject();
    }
    EXPECT_EQ(edited.size(), 2u);
}

// The width of the typo-size list is kept beside the window's placement.
TEST_F(TypoSizesWindowTest, TheListWidthIsKept) {
    QTemporaryDir dir;
    TRegistryXML registry(dir.filePath(QStringLiteral("settings.xml")));
    {
        TfrmSortamentTypoSizes window(*space);
        window.resize(940, 560);
        window.show();
        ProcessEvents();
        window.Splitter()->setSizes({250, 670});
        const int kept = window.Splitter()->sizes().value(0);
        window.SaveSettings(registry);
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("gTypoSizes.Width"), 0), kept);
    }
    TfrmSortamentTypoSizes window(*space);
    window.resize(940, 560);
    window.show();
    ProcessEvents();
    window.LoadSettings(registry);
    EXPECT_EQ(window.Splitter()->sizes().value(0), registry.ReadInteger(QStringLiteral("gTypoSizes.Width"), 0));
}

// The program's roads: the frame's editor action and the class window of a typo-size.
TEST_F(TypoSizesWindowTest, TheWindowOpensForATypoSizeAndFromTheSortamentWizard) {
    TExtensionSet windows(space->Extensions());
    InstallWizardWindows(windows);
    InstallSortamentWindows(windows);
    ASSERT_TRUE(HasOpener(*space, extid::TypoSizes));
    om::Object* size = LivingOf(space->ListOf(bar, u"typoSizeValue")).at(3);
    QString focused;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmSortamentTypoSizes&>(dialog);
        focused = TextOf(window.Logic().Focused(), u"itemValue");
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(EditObjectByClass(size));
    EXPECT_EQ(focused, TextOf(size, u"itemValue"));
    EXPECT_FALSE(undo.InTransaction());
}

// Each window of the road belongs to the one that opened it: the editor to the typo-size window, the value dialog
// (a window made without a parent, as the property values' dialog is) to the editor. The typo-size window is a
// dialog, which alone the window manager is told is transient for its owner; so the window manager keeps each above
// its owner and none drops behind the main window while the one above it is open.
TEST_F(TypoSizesWindowTest, EachWindowOfTheRoadBelongsToTheWindowThatOpenedIt) {
    TExtensionSet windows(space->Extensions());
    InstallSortamentWindows(windows);
    // The platform windows are compared, never used, once their dialogs are gone.
    QWindow* sizesWindow = nullptr;
    Qt::WindowType sizesType = Qt::Window;
    QWindow* editorWindow = nullptr;
    QWidget* editorParent = nullptr;
    QWindow* editorOwner = nullptr;
    QWindow* valueOwner = nullptr;
    QDialog valueDialog;
    TExtensionSet values(space->Extensions());
    values.Add<TValueDialogStandIn>([&](const TValueDialog&) -> TPropValue* {
        ExecModal(valueDialog);
        return nullptr;
    });
    TModalRunnerScope runner([&](QDialog& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        if (auto* window = dynamic_cast<TfrmSortamentTypoSizes*>(&dialog)) {
            sizesWindow = window->windowHandle();
            sizesType = window->windowType();
            window->Logic().ActionUpdate()->trigger();
        } else if (auto* editor = dynamic_cast<TfrmTypoSizeEditor*>(&dialog)) {
            editorWindow = editor->windowHandle();
            editorParent = editor->parentWidget();
            editorOwner = editor->windowHandle()->transientParent();
            editor->Logic().SetFocusedValue(editor->Logic().Values().ObjectAt(0));
            editor->Logic().ActionUpdate()->trigger();
        } else if (&dialog == &valueDialog) {
            valueOwner = valueDialog.windowHandle()->transientParent();
        }
        dialog.hide();
        return int(QDialog::Rejected);
    });
    ExecuteSortamentTypoSizes(*space, bar, LivingOf(space->ListOf(bar, u"typoSizeValue")).front());
    ASSERT_NE(sizesWindow, nullptr);
    ASSERT_NE(editorWindow, nullptr) << "the window's change command opened the editor";
    EXPECT_EQ(sizesType, Qt::Dialog);
    EXPECT_EQ(editorParent, nullptr) << "the editor is no child of the main window";
    EXPECT_EQ(editorOwner, sizesWindow);
    EXPECT_EQ(valueOwner, editorWindow) << "the value dialog was opened from the editor";
}

// The demo's round bar names its typo-sizes by the inherited designation alone, with the real designation engine: a
// new typo-size given only its diameter has no designation, which the editor's OK refuses saying what to enter (no
// nameless row is kept); given its designation too it is accepted, and the window's OK and a reopening show it with
// both values unchanged. The editor shows its names whole.
class TypoSizeEditorOnTheDemoTest : public CatalogFixture {
protected:
    TypoSizeEditorOnTheDemoTest() {
        InstallDesignationServices();
        LoadDemoCatalog(*space);
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        for (om::Object* s : space->EvaluateList(QStringLiteral("Sortament.allInstances"), nullptr))
            if (TextOf(s, u"name") == QStringLiteral("Круг")) bar = s;
    }
    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    om::Object* bar = nullptr;
};

TEST_F(TypoSizeEditorOnTheDemoTest, ATypoSizeWithoutADesignationIsRefusedAndOneNamedKeepsItsValues) {
    ASSERT_NE(bar, nullptr);
    // The value dialog as a user fills it: the diameter 22 mm, the inherited designation "22".
    auto valueDialog = std::make_unique<TExtensionSet>(space->Extensions());
    valueDialog->Add<TValueDialogStandIn>([](const TValueDialog& dialog) -> TPropValue* {
        om::Object* value = dialog.Value;
        if (value->get(u"isNumeric").toBool()) value->set(u"bu_Origin", dialog.Typed.toDouble() / 1000);
        else value->set(u"textValue", dialog.Typed);
        return dialog.Value;
    });
    TfrmSortamentTypoSizes window(*space);
    window.Open(bar, nullptr);
    bool refused = false;
    bool accepted = false;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfrmTypoSizeEditor&>(dialog);
        TTypoSizeEditorLogic& edit = editor.Logic();
        editor.ContinueBox()->setChecked(false);
        editor.show();
        ProcessEvents();
        const QStringList cut = suite::testing::CellTextsNotShown(*editor.Grid());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        TExpressionListModel& values = edit.Values();
        EXPECT_EQ(values.Count(), 2);
        if (values.Count() != 2) return int(QDialog::Rejected);
        edit.SetFocusedValue(values.ObjectAt(0));
        edit.UpdateValue(QStringLiteral("22"));
        editor.OkClick();
        refused = !edit.Accepted() && editor.isVisible() && !boxes.Shown().empty() &&
                  boxes.Last().Text.startsWith(QStringLiteral("Не сформировано обозначение типоразмера."));
        edit.SetFocusedValue(values.ObjectAt(1));
        edit.UpdateValue(QStringLiteral("22"));
        EXPECT_EQ(editor.DesignationLabel()->text(), QStringLiteral("22"));
        editor.OkClick();
        accepted = edit.Accepted();
        return int(edit.Accepted() ? QDialog::Accepted : QDialog::Rejected);
    });
    window.Logic().Insert();
    valueDialog.reset();
    EXPECT_TRUE(refused) << "a typo-size without a designation was accepted";
    EXPECT_TRUE(accepted);
    window.OkClick();
    EXPECT_TRUE(window.Accepted());
    TfrmSortamentTypoSizes again(*space);
    again.Open(bar, nullptr);
    om::Object* kept = nullptr;
    QStringList blank;
    for (om::Object* size : again.Logic().TypoSizes().Objects()) {
        if (TextOf(size, u"itemValue") == QStringLiteral("22")) kept = size;
        if (TextOf(size, u"itemValue").trimmed().isEmpty()) blank << TextOf(size, u"itemKey");
    }
    EXPECT_TRUE(blank.isEmpty()) << "typo-sizes kept without a designation: " << blank.size();
    ASSERT_NE(kept, nullptr);
    again.Logic().FocusTypoSizeValue(kept);
    TExpressionListModel& values = again.Logic().Values();
    ASSERT_EQ(values.Count(), 2);
    EXPECT_DOUBLE_EQ(values.ObjectAt(0)->get(u"bu_Origin").toDouble(), 0.022);
    EXPECT_EQ(values.ObjectAt(1)->get(u"textValue").toString(), QStringLiteral("22"));
    again.RollBackOpenBlock();
}

// A new sortament's pattern is not set up yet: its typo-size has no designation but the text saying so, and a typo-size
// added to it none at all. Straight after the wizard's "Готово" the window's OK refuses to keep such a row, and so
// does the editor's OK for a new typo-size of size 0: no message is kept as a designation.
TEST_F(TypoSizeEditorOnTheDemoTest, ANewSortamentsTypoSizesWithoutADesignationAreNotKept) {
    ASSERT_NE(bar, nullptr);
    TExtensionSet windows(space->Extensions());
    InstallWizardWindows(windows);
    InstallSortamentWindows(windows);
    om::Object* material = space->EvaluateList(QStringLiteral("Material.allInstances"), nullptr).at(0);
    QStringList shown;
    QString windowSaid;
    bool windowAccepted = true;
    // Each OK of the editor: the designation it showed, whether it closed, what it said.
    struct TEditorOk {
        QString Designation;
        bool Accepted;
        QString Said;
    };
    std::vector<TEditorOk> editorOks;
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (auto* form = dynamic_cast<TStdWizardForm*>(&dialog)) {
            auto* wizard = dynamic_cast<TSortamentWizard*>(
                TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentWizard")));
            if (!wizard) return int(QDialog::Rejected);
            form->findChild<QComboBox*>(QStringLiteral("edName"))->setEditText(QStringLiteral("Пруток калиброванный"));
            wizard->Sortament()->set(u"gost_SORT", LinkOf(bar, u"gost_SORT"));
            form->Logic().Wizard()->Refresh(true);
            for (int step = 0; step < 3; ++step) form->Logic().ActionNext();
            wizard->AddChosenMaterials({material}, nullptr);
            form->Logic().ActionOK();
            return dialog.result();
        }
        if (auto* window = dynamic_cast<TfrmSortamentTypoSizes*>(&dialog)) {
            for (om::Object* size : window->Logic().TypoSizes().Objects()) shown << TextOf(size, u"itemValue");
            boxes.Clear();
            window->OkClick();
            windowAccepted = window->Accepted();
            if (!boxes.Shown().empty()) windowSaid = boxes.Last().Text;
            // The row as it is, in the editor; then a new one.
            window->Logic().FocusRow(0);
            window->Logic().Update();
            window->Logic().Insert();
            return int(QDialog::Rejected);
        }
        if (auto* editor = dynamic_cast<TfrmTypoSizeEditor*>(&dialog)) {
            editor->ContinueBox()->setChecked(false);
            TEditorOk ok{editor->Logic().Designation(), false, QString()};
            boxes.Clear();
            editor->OkClick();
            ok.Accepted = editor->Logic().Accepted();
            if (!boxes.Shown().empty()) ok.Said = boxes.Last().Text;
            editorOks.push_back(ok);
            return int(ok.Accepted ? QDialog::Accepted : QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    });
    om::Object* created = ExecuteSortamentWizard(*space, 0, nullptr, LinkOf(bar, u"partOf"));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(shown, QStringList{PatternNotSetUpText()}) << "the new sortament's typo-size as the window shows it";
    EXPECT_FALSE(windowAccepted) << "the window kept a typo-size named by a message";
    EXPECT_EQ(windowSaid.toStdString(), "Невозможно сохранить изменения.\nНе сформировано обозначение для одного или "
                                        "более типоразмеров.");
    ASSERT_EQ(editorOks.size(), 2u) << "the editor opened for the row and for a new typo-size";
    for (const TEditorOk& ok : editorOks) {
        EXPECT_FALSE(ok.Accepted) << "the editor kept a typo-size named \"" << ok.Designation.toStdString() << '"';
        EXPECT_TRUE(ok.Said.startsWith(QStringLiteral("Не сформировано обозначение типоразмера.\n"))) << ok.Said.toStdString();
    }
    EXPECT_EQ(LivingOf(space->ListOf(created, u"typoSizeValue")).size(), 1u) << "the editor's typo-size of size 0 was kept";
    EXPECT_FALSE(undo.InTransaction());
}

// What a stored designation may be: never empty, never the text that stands for one that could not be formed.
TEST(DesignationFormedTest, MessagesAndBlanksAreNoDesignations) {
    EXPECT_TRUE(DesignationFormed(QStringLiteral("Круг 20 ГОСТ 2590-2006")));
    EXPECT_TRUE(DesignationFormed(QStringLiteral("22")));
    for (const QString& text : {QString(), QStringLiteral("  \t"), QStringLiteral("Обозначение не сформировано"),
                                QStringLiteral("Не настроен шаблон обозначения!"), QStringLiteral(" Не настроен шаблон обозначения! "),
                                DesignationNotFormedText(), PatternNotSetUpText()})
        EXPECT_FALSE(DesignationFormed(text)) << text.toStdString();
}

}  // namespace
}  // namespace materials::catalogtest
