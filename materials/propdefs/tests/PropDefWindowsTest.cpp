/*
 * Drives the property definition wizard, the enumeration item editor, the manager, the links and
 * entity windows and the description editor against a catalog in memory. Modal windows are handed
 * to the fixture's runner, which shows the dialog, runs the next queued script on it and then
 * closes whatever the script left open. A test therefore queues its script before the call that
 * opens the window, and checks captured variables and the model once that call has returned.
 * Message boxes are answered and recorded by a scripted service. Other tests build a logic class
 * or a window directly and need no script.
 */
#include "materials/catalog/favorites/Favorites.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/search/SearchDefs.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DescriptionEditor.h"
#include "materials/properties/PropertiesBinding.h"
#include "materials/propdefs/EnumItemEditor.h"
#include "materials/propdefs/MEntitySelect.h"
#include "materials/propdefs/PropDefLinks.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/propdefs/PropDefWizard.h"
#include "materials/propdefs/PropDefsBinding.h"
#include "platform/testing/CaseName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLibrary>
#include <QTextEdit>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <map>

namespace materials::catalogtest {
namespace {

// The deletion the windows find in their registry, recording the questions it was asked.
class TRecordingDeletion : public IObjectDeletion {
public:
    // Keeps a reference, so the vector has to outlive this object; the fixture declares the vector
    // before the extension set for that reason.
    explicit TRecordingDeletion(std::vector<QString>& questions) : questions_(questions) {}
    bool DeleteObjectWithCheck(om::Object& object, om::Object*, bool deleteMode, const QString& question, bool,
                               int) override {
        questions_.push_back(question);
        // Outside delete mode the question is recorded but the object stays and the answer is
        // false, so a caller sees a refusal.
        if (!deleteMode) return false;
        object.deleteObject();
        return true;
    }
    // Deletes the group at once and records no question, so the recorded list says nothing about
    // tree deletions.
    bool DeleteTreeObjectWithCheck(om::Object& group, bool) override {
        group.deleteObject();
        return true;
    }

private:
    std::vector<QString>& questions_;
};

// A catalog in memory with an undo manager, message boxes answered by the test, modal windows handed to the
// test's script in turn, and deletion that records what it was asked.
class PropDefTest : public CatalogFixture {
protected:
    // The undo manager is attached before anything is created. The domains are looked up next
    // because the two starting groups take their domain from them.
    PropDefTest() {
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        windows = std::make_unique<TPropDefWindows>(space->Extensions());
        InstallDesignationServices(*system);
        deletion.Add<TRecordingDeletion>(deleteQuestions);
        common = Domain(pdCommon);
        designation = Domain(pdDesignation);
        sortaments = Domain(pdSortament);
        commonGroup = PropGroup(QStringLiteral("Механические"), common);
        designationGroup = PropGroup(QStringLiteral("Обозначения"), designation);
    }
    ~PropDefTest() override {
        // Members are destroyed in reverse order of declaration, so without this reset the
        // recording deletion and its questions would go before the windows object. The reset lets
        // the windows go first, while the rest of the fixture is still whole.
        windows.reset();
    }

    // Gets the domain object of a page by building a throwaway manager logic that is limited to
    // that page. Domains is a bit mask with one bit per page kind, so kind 3 gives 1 << 3 = 8;
    // being a quint8, it has room for kinds 0 to 7.
    om::Object* Domain(int kind) {
        TPropDefManagerSettings s;
        s.Domains = quint8(1 << kind);
        TPropDefManagerLogic probe(*space, s);
        return probe.PageDomain(kind);
    }
    om::Object* PropGroup(const QString& name, om::Object* domain, om::Object* parent = nullptr) {
        om::Object* g = Group(QStringLiteral("PropDefGroup"), name, parent);
        // The domain is written on a root group only. For a nested group the domain argument has
        // no effect.
        if (!parent) g->set(u"propDefDomainNative", om::Value(domain));
        return g;
    }
    // The type defaults to 2, a text property. Tests that need enumeration values pass 1, and the
    // other numbers used below follow the same numbering as the wizard's radio buttons.
    om::Object* Def(const QString& name, om::Object* group, int type = 2) {
        om::Object* d = Leaf(QStringLiteral("PropDef"), name, group);
        d->set(u"propType", om::Value(qint32(type)));
        return d;
    }
    om::Object* Item(om::Object* def, const QString& value, const QString& code = {}) {
        om::Object* item = system->create(u"PropDefEnumItem");
        item->set(u"itemValue", om::Value(value));
        item->set(u"code", om::Value(code));
        item->set(u"propDef", om::Value(def));
        return item;
    }
    // The id matters as much as the caption: a measured definition stores the entity's id as text,
    // as the wizard test below shows.
    om::Object* Entity(const QString& caption, const QString& id, om::Object* parent = nullptr) {
        om::Object* e = system->create(u"MeasurementEntity");
        e->set(u"caption", om::Value(caption));
        e->set(u"id", om::Value(id));
        if (parent) e->set(u"partOf", om::Value(parent));
        return e;
    }
    // Objects marked deleted are left out, so a count taken after a cancel or a deletion shows
    // what is really left in the model.
    std::vector<om::Object*> All(const QString& cls) {
        std::vector<om::Object*> out;
        for (om::Object* o : system->allInstances(*system->typeSystem().classInfo(cls)))
            if (!o->isDeleted()) out.push_back(o);
        return out;
    }

    using TScript = std::function<void(QDialog&)>;
    // Appends to the queue, so scripts run in the order in which windows open. A script may call
    // this itself just before it opens a nested window, which then takes the new step.
    void Script(std::initializer_list<TScript> steps) { scripts.insert(scripts.end(), steps.begin(), steps.end()); }
    // Stands in for the modal loop. One window consumes one script; a window that opens with the
    // queue empty is shown and closed again, so an unexpected dialog cannot hang the test.
    TModalRunner Runner() {
        return [this](QDialog& dialog) {
            auto* wizard = dynamic_cast<TStdWizardForm*>(&dialog);
            if (wizard) wizard->ShowAndStart();
            else dialog.show();
            ProcessEvents();
            if (!scripts.empty()) {
                // The step is copied out and removed before it runs. It may queue a script for a
                // nested window, which would change the vector under a running element, and the
                // nested window must find its own step at the front.
                TScript step = scripts.front();
                scripts.erase(scripts.begin());
                step(dialog);
            }
            if (wizard) {
                // A wizard that the script did not finish is aborted here. That is why tests that
                // stop halfway expect a null definition from the call.
                if (!wizard->Logic().Closed() && wizard->Logic().Wizard()) wizard->Logic().Wizard()->Abort();
            } else if (dialog.isVisible()) {
                // A dialog that the script has already closed is skipped, so its own result
                // survives. For one still open, reject takes the usual route and may raise the
                // close question.
                dialog.reject();
                // A close question answered no keeps the window: the test's script decided that.
                if (dialog.isVisible()) dialog.done(QDialog::Rejected);
            }
            dialog.hide();
            return dialog.result();
        };
    }
    static TStdWizardForm& WizardOf(QDialog& d) { return dynamic_cast<TStdWizardForm&>(d); }
    static TfrmPropDefWizard* HostOf(QDialog&) { return host; }
    // Enlarges the window to at least 480 by 360 before the picture is taken; a larger window
    // keeps its size.
    static void Shot(QWidget& w, const QString& name) {
        w.resize(w.size().expandedTo(QSize(480, 360)));
        w.grab().save(QDir(QStringLiteral(SUITE_PROPDEFS_SHOT_DIR)).filePath(name + QStringLiteral(".png")));
    }

    static inline TfrmPropDefWizard* host = nullptr;
    TUndoManager undo{QStringLiteral("CustomDummy")};
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::vector<TScript> scripts;
    // Declared after the queue, so on destruction the runner is withdrawn before the scripts that
    // it would read.
    TModalRunnerScope runner{Runner()};
    std::unique_ptr<TPropDefWindows> windows;
    std::vector<QString> deleteQuestions;
    // Declared after the vector of questions, which the deletion object refers to; destruction in
    // reverse order keeps that reference valid.
    TExtensionSet deletion{space->Extensions()};
    om::Object *common, *designation, *sortaments, *commonGroup, *designationGroup;
};

// Gives null when no field has that object name, so a renamed field shows up at the first use of
// the result.
QLineEdit* Edit(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }
// This helper and the two after it cast to a reference: used on a dialog that is not a wizard,
// they throw std::bad_cast instead of returning a value that looks plausible.
int Step(QDialog& d) { return dynamic_cast<TStdWizardForm&>(d).Logic().Wizard()->Steps.CurrentIndex(); }
void Next(QDialog& d) { dynamic_cast<TStdWizardForm&>(d).Logic().ActionNext(); }
bool NextEnabled(QDialog& d) { return dynamic_cast<TStdWizardForm&>(d).Logic().Button(wbNext).Enabled; }
// The buttons are named after the type number, rbType0 to rbType5, so a type from the model leads
// straight to its button, even on a page that is not showing.
QRadioButton* TypeButton(QDialog& d, int type) {
    return d.findChild<QRadioButton*>(QStringLiteral("rbType%1").arg(type));
}

// ---- the wizard ----

TEST_F(PropDefTest, ANewDefinitionIsAnEnumerationThatCannotFinishWithoutAValue) {
    // Each flag starts at the opposite of the expected value, so a script that never ran fails the
    // checks below.
    bool enumChecked = false, nextOnValuesWithout = true, nextOnValuesWith = false;
    int stepAfterType = -1;
    Script({[&](QDialog& d) {
        Edit(d, "edName")->setText(QStringLiteral("Марка"));
        Next(d);
        enumChecked = TypeButton(d, 1)->isChecked();
        Next(d);
        // The second Next moves from step 1 to step 3: for an enumeration, step 2 is passed over
        // and the page of values comes next.
        stepAfterType = Step(d);
        nextOnValuesWithout = NextEnabled(d);
        // One value through the item editor.
        Script({[&](QDialog& item) {
            auto& editor = dynamic_cast<TfrmEnumItemEditor&>(item);
            editor.FirstEdit()->setText(QStringLiteral("Ст3"));
            // QLineEdit emits textEdited for typing but not for setText, so the signal is sent by
            // hand. Without it the editor would not hear of the new text.
            emit editor.FirstEdit()->textEdited(editor.FirstEdit()->text());
            // With continuous entry left on, OK would store the value and offer the next one.
            // Turning it off makes OK close the editor, so that control returns to the wizard
            // script.
            editor.ContinuousBox()->setChecked(false);
            editor.PressOk();
        }});
        // The button is found by its caption. The click opens the item editor modally, so the
        // nested script has finished by the time the loop goes on.
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == u"Добавить") b->click();
        nextOnValuesWith = NextEnabled(d);
        Next(d);  // description
        Next(d);  // summary
        Next(d);  // finish
    }});
    om::Object* def = ExecutePropDefWizard(*space, 0, nullptr, false, {}, commonGroup);
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(enumChecked);
    EXPECT_EQ(stepAfterType, 3);
    EXPECT_FALSE(nextOnValuesWithout);
    EXPECT_TRUE(nextOnValuesWith);
    EXPECT_EQ(IntOf(def, u"propType"), 1);
    ASSERT_EQ(def->list(u"items").count(), 1);
    EXPECT_EQ(TextOf(def->list(u"items").at(0), u"itemValue"), QStringLiteral("Ст3"));
    // No code was typed, so the name has been stored as the code as well.
    EXPECT_EQ(TextOf(def, u"code"), QStringLiteral("Марка"));
    // Level 0 means that the wizard left no undo step open behind it.
    EXPECT_EQ(undo.Level(), 0);
}

// The status line names the property as the user typed it: a name that looks like markup shows as written, not in
// bold.
TEST_F(PropDefTest, TheStatusLineShowsATypedNameAsWritten) {
    const QString name = QStringLiteral("<b>Марка</b>");
    QString status;
    Qt::TextFormat format = Qt::AutoText;
    // The script never presses Next, so the runner aborts the wizard and the call answers null.
    // The label is read while the window is still up.
    Script({[&](QDialog& d) {
        Edit(d, "edName")->setText(name);
        d.show();
        (void)d.grab();
        status = WizardOf(d).StatusBarText()->text();
        format = WizardOf(d).StatusBarText()->textFormat();
    }});
    EXPECT_EQ(ExecutePropDefWizard(*space, 0, nullptr, false, {}, commonGroup), nullptr);
    // The plain text format is what keeps Qt from reading the tags as markup; under AutoText the
    // same string could be shown in bold.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(status, QStringLiteral("Свойство: ") + name);
}

// Covers editing, mode 1, where the definition already has values. Switching from type 1 to type 2
// leaves the values without a use, and they have to be gone once the wizard is accepted.
TEST_F(PropDefTest, LeavingTheTypeStepAsTextDeletesTheEnumerationValues) {
    om::Object* def = Def(QStringLiteral("Цвет"), commonGroup, 1);
    Item(def, QStringLiteral("Красный"));
    Item(def, QStringLiteral("Синий"));
    Script({[&](QDialog& d) {
        // Goes straight to the type page and later back to page 0, so that the type step is really
        // left before OK.
        dynamic_cast<TStdWizardForm&>(d).Logic().PageChanged(1);
        // A click also emits the clicked signal, which setChecked does not, so the wizard's
        // handlers run as they would for a user.
        TypeButton(d, 2)->click();
        dynamic_cast<TStdWizardForm&>(d).Logic().PageChanged(0);
        dynamic_cast<TStdWizardForm&>(d).Logic().ActionOK();
    }});
    ASSERT_NE(ExecutePropDefWizard(*space, 1, def, false, {}, commonGroup), nullptr);
    EXPECT_EQ(IntOf(def, u"propType"), 2);
    EXPECT_TRUE(def->list(u"items").isEmpty());
}

// Of the two entities the dimensionless one was created second, yet the wizard offers it on the
// entity page without any choice by the user. The definition then keeps the entity's id,
// "DIMLESS", and not its caption.
TEST_F(PropDefTest, MeasuredPreselectsTheDimensionlessEntity) {
    Entity(QStringLiteral("Длина"), QStringLiteral("LEN"));
    Entity(QStringLiteral("Безразмерные"), QStringLiteral("DIMLESS"));
    QString shownEntity;
    Script({[&](QDialog& d) {
        Edit(d, "edName")->setText(QStringLiteral("Коэффициент"));
        Next(d);
        TypeButton(d, 0)->click();
        d.findChild<QCheckBox*>(QStringLiteral("cbMeasured"))->setChecked(true);
        Next(d);
        shownEntity = d.findChild<QLabel*>(QStringLiteral("lbEntity"))->text();
        // These three steps lead through the description and the summary to the finish.
        Next(d);
        Next(d);
        Next(d);
    }});
    om::Object* def = ExecutePropDefWizard(*space, 0, nullptr, false, {}, commonGroup);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(shownEntity, QStringLiteral("Безразмерные"));
    EXPECT_EQ(TextOf(def, u"MEntityReference"), QStringLiteral("DIMLESS"));
    EXPECT_EQ(IntOf(def, u"propType"), 0);
}

// One row of the table: the page, a filter in force on that page, and the types that should be
// left to choose from. The offered set is easier to read than the disabled set that the function
// returns.
struct TDisabledCase {
    int page;
    QString filter;
    std::set<int> offered;
};
class PropDefPageTypes : public ::testing::TestWithParam<TDisabledCase> {};
// Turns the disabled set into its complement over types 0 to 5. For the sortament page the offered
// set {0, 1, 2} means that 3, 4 and 5 came back as disabled.
TEST_P(PropDefPageTypes, EachPageOffersItsTypes) {
    std::set<int> offered;
    for (int type = 0; type <= 5; ++type)
        if (!DisabledPropTypesOfPage(GetParam().page, GetParam().filter).count(type)) offered.insert(type);
    EXPECT_EQ(offered, GetParam().offered);
}
// The coating page appears twice to show the effect of the filter: without one it offers 0, 1 and
// 2, and "propType=1" narrows that to 1 alone.
INSTANTIATE_TEST_SUITE_P(Table, PropDefPageTypes,
                         ::testing::Values(TDisabledCase{pdCommon, {}, {0, 1, 2, 3, 4, 5}},
                                           TDisabledCase{pdSortament, {}, {0, 1, 2}},
                                           TDisabledCase{pdDesignation, {}, {1}},
                                           TDisabledCase{pdCoating, {}, {0, 1, 2}},
                                           TDisabledCase{pdCoating, QStringLiteral("propType=1"), {1}},
                                           TDisabledCase{pdSupplier, {}, {0, 1, 2, 3, 4, 5}}),
    [](const auto& info) { return suite::testing::CaseName("page", info.param.page, info.param.filter); });

// Checks that the disabled set reaches the radio buttons. The script reads them and leaves, so the
// runner aborts the wizard and nothing is created.
TEST_F(PropDefTest, FromTheDesignationPageOnlyEnumerationCanBeChosen) {
    std::vector<int> enabled;
    Script({[&](QDialog& d) {
        for (int type = 0; type <= 5; ++type)
            if (TypeButton(d, type)->isEnabled()) enabled.push_back(type);
    }});
    ExecutePropDefWizard(*space, 0, nullptr, false, DisabledPropTypesOfPage(pdDesignation, {}), designationGroup);
    EXPECT_EQ(enabled, std::vector<int>{1});
}

// The name has 60 characters and the code holds 50, so the default code is the first 50
// characters. The definition is still created, and the message shows the user the shortened code
// that was kept.
TEST_F(PropDefTest, ALongNameWithoutCodeStoresFiftyCharactersAndSaysSo) {
    const QString name = QString(60, QChar(u'Ж'));
    Script({[&](QDialog& d) {
        Edit(d, "edName")->setText(name);
        Next(d);
        TypeButton(d, 2)->click();
        // For a text property the type step is followed directly by the description, so three
        // steps finish the wizard.
        Next(d);
        Next(d);
        Next(d);
    }});
    om::Object* def = ExecutePropDefWizard(*space, 0, nullptr, false, {}, commonGroup);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(TextOf(def, u"code"), name.left(50));
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text,
              QStringLiteral("Длина поля \"Код\" не может превышать 50 символов!\nЗначение по умолчанию сохранено в виде:\n\n\"") +
                  name.left(50) + u'"');
}

// The stored name starts with a capital and the typed one does not, so names are compared without
// regard to case. The wizard stays on step 0, and the message quotes the name as it was typed.
TEST_F(PropDefTest, ADuplicateNameInTheGroupStopsNext) {
    Def(QStringLiteral("Плотность"), commonGroup);
    int stepAfter = -1;
    Script({[&](QDialog& d) {
        Edit(d, "edName")->setText(QStringLiteral("плотность"));
        Next(d);
        stepAfter = Step(d);
    }});
    EXPECT_EQ(ExecutePropDefWizard(*space, 0, nullptr, false, {}, commonGroup), nullptr);
    EXPECT_EQ(stepAfter, 0);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_TRUE(boxes.Shown().front().Text.startsWith(QStringLiteral("Свойство \"плотность\" уже присутствует")));
}

// ---- enumeration items ----

TEST_F(PropDefTest, AValueDifferingOnlyInCaseIsRefusedNamingTheField) {
    om::Object* def = Def(QStringLiteral("Цвет"), commonGroup, 1);
    Item(def, QStringLiteral("red"));
    TEnumItemEditorLogic logic(0, def, nullptr);
    logic.First = QStringLiteral("Red");
    logic.TextChanged();
    TEnumItemEditorLogic::TOkFocus focus;
    EXPECT_FALSE(logic.Ok(nullptr, focus));
    EXPECT_EQ(focus, TEnumItemEditorLogic::ofFirst);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Значение \"Red\" уже существует!"));
    // Finish has to run before the counting: afterwards the model holds the original value alone,
    // and the item meant for the refused one is gone.
    logic.Finish();
    EXPECT_EQ(def->list(u"items").count(), 1);
    EXPECT_EQ(All(QStringLiteral("PropDefEnumItem")).size(), 1u);
}

// Type 4 gives each value two parts, a short code and a longer text. The code alone leaves OK
// disabled; the text in the memo field enables it.
TEST_F(PropDefTest, AMultipleItemTakesAnEightCharacterCodeAndNeedsItsText) {
    om::Object* def = Def(QStringLiteral("Исполнение"), commonGroup, 4);
    TEnumItemEditorLogic logic(0, def, nullptr);
    TfrmEnumItemEditor window(logic);
    EXPECT_EQ(window.FirstEdit()->maxLength(), 8);
    window.FirstEdit()->setText(QStringLiteral("A1"));
    emit window.FirstEdit()->textEdited(QStringLiteral("A1"));
    EXPECT_FALSE(window.OkButton()->isEnabled());
    // QPlainTextEdit emits textChanged for text set by a program as well, so no signal has to be
    // sent by hand here.
    window.MemoEdit()->setPlainText(QStringLiteral("Первое исполнение"));
    EXPECT_TRUE(window.OkButton()->isEnabled());
    Shot(window, QStringLiteral("EnumItemEditor"));
}

// Continuous entry is on by default when adding. OK stores the value and keeps the window open, so
// three values need three presses and Cancel ends the series.
TEST_F(PropDefTest, ContinuousEntryMakesOneItemPerValue) {
    om::Object* def = Def(QStringLiteral("Сорт"), commonGroup, 1);
    Script({[&](QDialog& d) {
        auto& editor = dynamic_cast<TfrmEnumItemEditor&>(d);
        EXPECT_TRUE(editor.ContinuousBox()->isChecked());
        for (const char* value : {"Первый", "Второй", "Третий"}) {
            editor.FirstEdit()->setText(QString::fromUtf8(value));
            emit editor.FirstEdit()->textEdited(editor.FirstEdit()->text());
            editor.PressOk();
        }
        editor.CancelButton()->click();
    }});
    om::Object* item = nullptr;
    // The answer is true although the window was closed by Cancel, because values had been stored
    // before that. The item handed back is the last one stored.
    EXPECT_TRUE(ExecuteEnumItemEditor(0, def, item));
    EXPECT_EQ(def->list(u"items").count(), 3);
    EXPECT_EQ(TextOf(item, u"itemValue"), QStringLiteral("Третий"));
    // The item prepared for a fourth value is not left behind.
    EXPECT_EQ(All(QStringLiteral("PropDefEnumItem")).size(), 3u);
}

// Mode 1 edits an existing item. OK without an edit answers false, so the return value tells
// whether something changed and not which button was pressed.
TEST_F(PropDefTest, UpdatingWithoutChangeAnswersFalse) {
    om::Object* def = Def(QStringLiteral("Сорт"), commonGroup, 1);
    om::Object* item = Item(def, QStringLiteral("Высший"));
    Script({[](QDialog& d) { dynamic_cast<TfrmEnumItemEditor&>(d).PressOk(); }});
    EXPECT_FALSE(ExecuteEnumItemEditor(1, def, item));
    EXPECT_EQ(TextOf(item, u"itemValue"), QStringLiteral("Высший"));
}

TEST_F(PropDefTest, CancellingAfterTypingAsksAndKeepsTheWindowOnNo) {
    om::Object* def = Def(QStringLiteral("Сорт"), commonGroup, 1);
    bool stillOpen = false;
    Script({[&](QDialog& d) {
        auto& editor = dynamic_cast<TfrmEnumItemEditor&>(d);
        editor.FirstEdit()->setText(QStringLiteral("Новый"));
        emit editor.FirstEdit()->textEdited(editor.FirstEdit()->text());
        // The first answer keeps the window open. The second is set after the check, so that the
        // reject sent by the runner is accepted.
        boxes.Answer(idNo);
        d.reject();
        stillOpen = d.isVisible();
        boxes.Answer(idYes);
    }});
    om::Object* item = nullptr;
    EXPECT_FALSE(ExecuteEnumItemEditor(0, def, item));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(boxes.Shown().front().Text, QStringLiteral("Отказываетесь от внесенных изменений?"));
    EXPECT_TRUE(All(QStringLiteral("PropDefEnumItem")).empty());
}

// ---- the manager ----

TEST_F(PropDefTest, ChoosingADesignationPropertyShowsOnePageWithoutTabs) {
    om::Object* def = Def(QStringLiteral("Класс точности"), designationGroup, 1);
    bool tabs = true;
    QString ok, cancel, caption;
    bool copyVisible = false;
    Script({[&](QDialog& d) {
        auto& w = dynamic_cast<TfrmPropDefManager&>(d);
        tabs = w.Pages()->tabBar()->isVisible();
        ok = w.OkButton()->text();
        cancel = w.CancelButton()->text();
        caption = w.windowTitle();
        copyVisible = w.Logic().Action(QStringLiteral("ActionCopy"))->isVisible();
        QTreeView* tree = w.TreeView(pdDesignation);
        tree->expandAll();
        // The object is turned into its tree index, made current and then double-clicked by
        // signal, which accepts the choice just as the button would.
        const QModelIndex node = w.Logic().Tree(pdDesignation)->Locate(def);
        tree->setCurrentIndex(node);
        Shot(w, QStringLiteral("PropDefManagerSelect"));
        emit tree->doubleClicked(node);
    }});
    TPropDefManagerSettings s;
    InitPropDefManagerSettings(s);
    // One page bit is left set, so the manager has a single page and no need of tabs.
    s.Domains = 1 << pdDesignation;
    EXPECT_EQ(SelectPropDef(*space, s), def);
    EXPECT_FALSE(tabs);
    EXPECT_EQ(ok, QStringLiteral("Вы&брать"));
    EXPECT_EQ(cancel, QStringLiteral("&Закрыть"));
    EXPECT_EQ(caption, QStringLiteral("Выбор свойства"));
    EXPECT_TRUE(copyVisible);
}

// The action follows the current page and not the settings as a whole: the same logic hides
// copying on the common page and shows it after the switch to designations.
TEST_F(PropDefTest, CopyIsOfferedToAChooserOnlyOnTheDesignationPage) {
    TPropDefManagerSettings s;
    s.SelectionMode = true;
    s.Domains = (1 << pdCommon) | (1 << pdDesignation);
    TPropDefManagerLogic logic(*space, s);
    logic.SetCurrentPage(pdCommon);
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionCopy"))->isVisible());
    logic.SetCurrentPage(pdDesignation);
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionCopy"))->isVisible());
}

// The definition sits two levels down, in a group inside the group, so the check has to look
// through the whole subtree and not just at direct children.
TEST_F(PropDefTest, AGroupWithDefinitionsBelowCannotBeDeletedAnEmptyOneCan) {
    om::Object* full = PropGroup(QStringLiteral("Заполненная"), common);
    om::Object* inner = PropGroup(QStringLiteral("Внутренняя"), common, full);
    Def(QStringLiteral("Твердость"), inner);
    om::Object* empty = PropGroup(QStringLiteral("Пустая"), common);
    TPropDefManagerSettings s;
    s.Editable = true;
    TPropDefManagerLogic logic(*space, s);
    TCatalogTreeModel& tree = *logic.Tree(pdCommon);
    // The state of the action depends on the selection, so each group is selected before the
    // action is read.
    logic.SetSelected(tree.Locate(full));
    EXPECT_FALSE(logic.Action(QStringLiteral("ActionDelete"))->isEnabled());
    logic.SetSelected(tree.Locate(empty));
    EXPECT_TRUE(logic.Action(QStringLiteral("ActionDelete"))->isEnabled());
    logic.Delete();
    EXPECT_TRUE(Deleted(empty));
}

// Three definitions are on the clipboard and two belong to the domain of the current page. Those
// two are copied into the selected group; the designation one is passed over and is not counted in
// the message.
TEST_F(PropDefTest, PastingCopiesOnlyTheDefinitionsOfThePagesDomain) {
    om::Object* other = PropGroup(QStringLiteral("Прочие"), common);
    // The clipboard is shared beyond this fixture, so it is emptied before use and again at the
    // end, which keeps these objects out of other tests.
    GetClipBoard().Clear();
    GetClipBoard().AddObject(Def(QStringLiteral("Первое"), other));
    GetClipBoard().AddObject(Def(QStringLiteral("Второе"), other));
    GetClipBoard().AddObject(Def(QStringLiteral("Чужое"), designationGroup, 1));
    TPropDefManagerSettings s;
    s.Editable = true;
    s.Domains = (1 << pdCommon) | (1 << pdDesignation);
    TPropDefManagerLogic logic(*space, s);
    logic.SetSelected(logic.Tree(pdCommon)->Locate(commonGroup));
    ASSERT_TRUE(logic.Action(QStringLiteral("ActionPaste"))->isEnabled());
    logic.Paste();
    EXPECT_EQ(space->ListOf(commonGroup, u"parts").size(), 2u);
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Скопировано объектов : 2"));
    GetClipBoard().Clear();
}

// The group is made while the manager is open, so it belongs to the manager's undo step. Cancel
// notices the change and asks; after yes the step is rolled back, and the group's parent is empty
// again.
TEST_F(PropDefTest, CancellingTheManagerAfterChangesAsksAndRollsBack) {
    QString question;
    Script({[&](QDialog& d) {
        auto& w = dynamic_cast<TfrmPropDefManager&>(d);
        Group(QStringLiteral("PropDefGroup"), QStringLiteral("Новая"), commonGroup);
        boxes.Answer(idYes);
        w.CancelButton()->click();
        question = boxes.Shown().empty() ? QString() : boxes.Last().Text;
    }});
    TPropDefManagerSettings s;
    s.Editable = true;
    ShowPropDefManager(*space, s);
    EXPECT_EQ(question, QStringLiteral("Отказываетесь от внесенных изменений?"));
    EXPECT_TRUE(space->ListOf(commonGroup, u"parts").empty());
    EXPECT_EQ(undo.Level(), 0);
}

// The counterpart of cancelling: the same change is made, but OK commits it. An answer is prepared
// all the same, so an unwanted question would be recorded and fail the check, not block the test.
TEST_F(PropDefTest, OkKeepsTheChangesWithoutAsking) {
    om::Object* made = nullptr;
    Script({[&](QDialog& d) {
        auto& w = dynamic_cast<TfrmPropDefManager&>(d);
        made = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Новая"), commonGroup);
        boxes.Answer(idYes);
        w.OkButton()->click();
    }});
    TPropDefManagerSettings s;
    s.Editable = true;
    ShowPropDefManager(*space, s);
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isDeleted());
    EXPECT_EQ(space->ListOf(commonGroup, u"parts").size(), 1u);
    EXPECT_EQ(undo.Level(), 0);
}

// With a root group the tree starts below that group, so two rows remain and the unrelated group
// is absent. The nested group comes first although "Предел текучести" sorts before "Прочность",
// since groups precede definitions.
TEST_F(PropDefTest, ARootGroupShowsItsSubtreeAndPath) {
    om::Object* inner = PropGroup(QStringLiteral("Прочность"), common, commonGroup);
    PropGroup(QStringLiteral("Посторонняя"), common);
    Def(QStringLiteral("Предел текучести"), commonGroup);
    TPropDefManagerSettings s;
    s.RootGroup = commonGroup;
    TfrmPropDefManager window(*space, s);
    TCatalogTreeModel& tree = *window.Logic().Tree(pdCommon);
    ASSERT_EQ(tree.rowCount(), 2);
    EXPECT_EQ(tree.ObjectAt(tree.index(0, 0)), inner);
    EXPECT_EQ(tree.TextAt(tree.index(1, 0)), QStringLiteral("Предел текучести"));
    EXPECT_EQ(window.RootPathLabel()->text(), QStringLiteral("Механические"));
    // The window has not been shown yet, so isVisible would be false in any case; isHidden tells
    // whether the label itself was hidden.
    EXPECT_FALSE(window.RootPathLabel()->isHidden());
    window.show();
    Shot(window, QStringLiteral("PropDefManagerRootGroup"));
}

// Three windows take turns on one registry. The first hides its toolbar and saves, the second has
// to come up with it hidden, and the third, a chooser, has to ignore that stored state.
TEST_F(PropDefTest, TheManagerKeepsItsToolbarStateButAChooserKeepsNothing) {
    auto toolbarAction = [](TfrmPropDefManager& w) { return w.findChild<QAction*>(QStringLiteral("ActionViewToolBar")); };
    TRegistryXML registry;
    TPropDefManagerSettings s;
    s.Editable = true;
    s.SearchInToolbar = false;
    {
        TfrmPropDefManager window(*space, s);
        window.LoadSettings(registry);
        ASSERT_NE(toolbarAction(window), nullptr);
        EXPECT_TRUE(toolbarAction(window)->isChecked());
        EXPECT_FALSE(window.MainBar()->isHidden());
        EXPECT_TRUE(window.Description()->isHidden());
        EXPECT_TRUE(window.findChild<QToolBar*>(QStringLiteral("barSearch"))->isHidden());
        toolbarAction(window)->setChecked(false);
        EXPECT_TRUE(window.MainBar()->isHidden());
        window.SaveSettings(registry);
    }
    registry.OpenKey(QStringLiteral("\\startup\\TfrmPropDefManager"));
    // The default is true, so reading false proves that the value was really written.
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("ActionViewToolBar.Checked"), true));
    {
        TfrmPropDefManager window(*space, s);
        window.LoadSettings(registry);
        EXPECT_FALSE(toolbarAction(window)->isChecked());
        EXPECT_TRUE(window.MainBar()->isHidden());
    }
    // A chooser has no "Вид" menu: its toolbar stays shown whatever is stored, and it stores nothing.
    TPropDefManagerSettings chooser;
    chooser.SelectionMode = true;
    TfrmPropDefManager window(*space, chooser);
    EXPECT_EQ(toolbarAction(window), nullptr);
    window.LoadSettings(registry);
    EXPECT_FALSE(window.MainBar()->isHidden());
    TRegistryXML untouched;
    window.SaveSettings(untouched);
    untouched.OpenKey(QStringLiteral("\\startup\\TfrmPropDefManager"));
    EXPECT_TRUE(untouched.ReadBool(QStringLiteral("ActionViewToolBar.Checked"), true));
}

// The modal call loads and saves the settings by itself through the shared registry. The stored
// state is false beforehand; the script turns the toolbar on, and the new state has to be stored
// even though the window is closed by Cancel.
TEST_F(PropDefTest, TheModalManagerStoresItsToolbarStateWhenItCloses) {
    TRegistryXML& registry = GetRegistryXML();
    registry.OpenKey(QStringLiteral("\\startup\\TfrmPropDefManager"));
    registry.WriteBool(QStringLiteral("ActionViewToolBar.Checked"), false);
    bool hiddenAtStart = false;
    Script({[&](QDialog& d) {
        auto& w = dynamic_cast<TfrmPropDefManager&>(d);
        hiddenAtStart = w.MainBar()->isHidden();
        w.findChild<QAction*>(QStringLiteral("ActionViewToolBar"))->setChecked(true);
        w.CancelButton()->click();
    }});
    TPropDefManagerSettings s;
    s.Editable = true;
    ShowPropDefManager(*space, s);
    EXPECT_TRUE(hiddenAtStart);
    // The key is opened again because the manager has used the same registry object in between.
    // The default is now false, so true can only come from a stored value.
    registry.OpenKey(QStringLiteral("\\startup\\TfrmPropDefManager"));
    EXPECT_TRUE(registry.ReadBool(QStringLiteral("ActionViewToolBar.Checked"), false));
}

// The windows object registers the opener with the space's extensions for as long as it lives. The
// main window is not rebuilt here: the command disappears when that object is destroyed and
// returns when a new one is made.
TEST_F(PropDefTest, TheMainWindowCommandIsEnabledOnceTheManagerIsInstalled) {
    ASSERT_TRUE(HasOpener(*space, extid::PropDefs));
    TMainWindowLogic main(*space);
    main.UpdateActionStates();
    ASSERT_TRUE(main.Action(QStringLiteral("ActionPropDefManager")));
    EXPECT_TRUE(main.Action(QStringLiteral("ActionPropDefManager"))->isEnabled());
    // Without the property definitions the main window has no such command.
    windows.reset();
    EXPECT_EQ(main.Action(QStringLiteral("ActionPropDefManager")), nullptr);
    windows = std::make_unique<TPropDefWindows>(space->Extensions());
    EXPECT_TRUE(main.Action(QStringLiteral("ActionPropDefManager"))->isEnabled());
}

// One chooser window sees both outcomes. The colour property, type 5, brings up a message and
// leaves the chooser open; the text property then closes it and ends up in the condition.
TEST_F(PropDefTest, TheSearchConditionTakesItsPropertyFromTheChooserAndRefusesAColourProperty) {
    om::Object* colour = Def(QStringLiteral("Цвет"), commonGroup, 5);
    om::Object* mark = Def(QStringLiteral("Марка"), commonGroup, 2);
    TfrmSearch search(*space);
    TSearchCondition* condition = search.Logic().NewCondition(-1);
    TfrmSearchConditionEditor editor(*space, *condition, 0);
    // The search type has to be set first, since the property button is usable only for a
    // condition on a property. OK stays disabled until a property has been chosen.
    editor.SearchTypeBox()->setCurrentIndex(SearchTypeIndex(sotMaterials, stPropValue));
    ASSERT_TRUE(editor.PropertyButton()->isEnabled());
    EXPECT_FALSE(editor.OkEnabled());
    bool openAfterRefusal = false;
    Script({[&](QDialog& d) {
        auto& w = dynamic_cast<TfrmPropDefManager&>(d);
        QTreeView* tree = w.TreeView(pdCommon);
        tree->expandAll();
        const QModelIndex refused = w.Logic().Tree(pdCommon)->Locate(colour);
        tree->setCurrentIndex(refused);
        emit tree->doubleClicked(refused);
        openAfterRefusal = w.isVisible();
        const QModelIndex taken = w.Logic().Tree(pdCommon)->Locate(mark);
        tree->setCurrentIndex(taken);
        emit tree->doubleClicked(taken);
    }});
    editor.PropertyButton()->click();
    EXPECT_TRUE(openAfterRefusal);
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Shown().front().Text, QStringLiteral("Данный тип свойства не применяется для поиска!"));
    EXPECT_EQ(condition->PropDef, mark);
    EXPECT_TRUE(editor.OkEnabled());
    EXPECT_EQ(editor.Page(), 3) << "the text page of a text property";
    // Without the property subsystem the button waits for it.
    windows.reset();
    TfrmSearchConditionEditor bare(*space, *condition, 0);
    EXPECT_FALSE(bare.PropertyButton()->isEnabled());
}

// ---- links of a definition ----

TEST_F(PropDefTest, AnUnusedDefinitionSaysSoAndIsDeletedStraightAway) {
    om::Object* def = Def(QStringLiteral("Лишнее"), commonGroup);
    ShowPropDefLinks(*space, def, false, -1, {});
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Нет объектов с указанным свойством."));
    ShowPropDefLinks(*space, def, true, 9, {});
    EXPECT_TRUE(Deleted(def));
}

// Sortaments refer to the definition through their own list, and the links logic finds them from
// the definition's side. For this domain the objects page is shown and the page of pairs is not.
TEST_F(PropDefTest, ASortamentDefinitionListsItsSortamentsWithoutPairs) {
    om::Object* group = PropGroup(QStringLiteral("Размеры"), sortaments);
    om::Object* def = Def(QStringLiteral("Диаметр"), group, 0);
    om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"),
                                 Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
    sortament->list(u"propDef").add(def);
    TPropDefLinksLogic logic(*space, def, false);
    EXPECT_TRUE(logic.PageVisible(TPropDefLinksLogic::lpObjects));
    EXPECT_FALSE(logic.PageVisible(TPropDefLinksLogic::lpPairs));
    ASSERT_EQ(logic.List(TPropDefLinksLogic::lpObjects).Count(), 1);
    EXPECT_EQ(logic.List(TPropDefLinksLogic::lpObjects).ObjectAt(0), sortament);
    TfrmPropDefProperties window(logic, -1, {});
    window.show();
    Shot(window, QStringLiteral("PropDefLinks"));
}

TEST_F(PropDefTest, TheFavouritesTakeAnyListedObjectButCoatingsAndSuppliers) {
    // The class name of each row is added to the failure text, so a broken rule can be told apart
    // from the others in one run.
    const struct {
        const char* cls;
        bool allowed;
    } cases[] = {{"Material", true},   {"Sortament", true}, {"GOST_TU", true},
                 {"Coating", false},   {"Supplier", false}, {"SupplierGroup", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TPropDefLinksLogic::CanAddToSelected(system->create(QString::fromLatin1(c.cls))), c.allowed) << c.cls;
    // An empty selection is answered with false, so the caller needs no null check of its own.
    EXPECT_FALSE(TPropDefLinksLogic::CanAddToSelected(nullptr));
}

// Both actions start disabled and depend on a current row. Once a row is selected, the favourites
// action puts the sortament under the favourites root, where its name is read back.
TEST_F(PropDefTest, TheLinksWindowPutsTheSelectedObjectIntoTheFavourites) {
    om::Object* group = PropGroup(QStringLiteral("Размеры"), sortaments);
    om::Object* def = Def(QStringLiteral("Толщина"), group, 0);
    om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Лист"),
                                 Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
    sortament->list(u"propDef").add(def);
    // The root is taken before the window exists, so the children counted later hang from the same
    // object that the action fills.
    om::Object* root = FavoritesRootOf(*system);
    {
        TPropDefLinksLogic logic(*space, def, false);
        TfrmPropDefProperties window(logic, -1, {});
        QAction* favourite = window.FavouriteAction();
        EXPECT_TRUE(favourite->isVisible());
        EXPECT_FALSE(favourite->isEnabled());
        EXPECT_FALSE(window.InformAction()->isEnabled());
        QTableView* view = window.View(TPropDefLinksLogic::lpObjects);
        view->setCurrentIndex(view->model()->index(0, 0));
        EXPECT_TRUE(window.InformAction()->isEnabled());
        ASSERT_TRUE(favourite->isEnabled());
        EXPECT_TRUE(view->actions().contains(favourite));
        favourite->trigger();
        std::vector<QString> texts;
        for (om::Object* element : FavoritesChildren(root)) texts.push_back(FavoritesNodeText(element));
        EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("Лист")});
    }
    // The test deletes the favourites form itself while its catalog still exists, so the form
    // cannot reach into a catalog that is gone.
    delete GetFavoritesForm();
    // Deleting offers no favourites.
    TPropDefLinksLogic logic(*space, def, true);
    TfrmPropDefProperties window(logic, 9, {});
    EXPECT_FALSE(window.FavouriteAction()->isVisible());
    EXPECT_FALSE(window.FavouriteAction()->isEnabled());
}

// The definition is not linked to the sortament directly. The chain runs from the sortament to its
// pattern, and a field of that pattern names the definition; this use is enough to block the
// deletion.
TEST_F(PropDefTest, ADefinitionInADesignationPatternCannotBeDeleted) {
    om::Object* def = Def(QStringLiteral("Класс"), designationGroup, 1);
    om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Лента"),
                                 Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
    om::Object* pattern = system->create(u"DesignationPattern");
    sortament->set(u"designationPattern", om::Value(pattern));
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", om::Value(pattern));
    field->set(u"propDef", om::Value(def));
    TPropDefLinksLogic logic(*space, def, true);
    ASSERT_TRUE(logic.UsedByPatterns());
    EXPECT_FALSE(logic.OkVisible());
    EXPECT_TRUE(logic.RefusalVisible());
    // A true answer from Prepare does not mean that the deletion is allowed. Delete refuses
    // separately and leaves the definition as it was.
    EXPECT_TRUE(logic.Prepare());
    EXPECT_FALSE(logic.Delete());
    EXPECT_FALSE(def->isDeleted());
    TfrmPropDefProperties window(logic, 9, {});
    EXPECT_TRUE(window.OkButton()->isHidden());
    EXPECT_EQ(window.Refusal()->text(), QStringLiteral("Свойство не может быть удалено!"));
}

// ---- entity selection ----

TEST_F(PropDefTest, TheEntityOpensSelectedWithItsBranchOrTheFirstRoot) {
    om::Object* mechanics = Entity(QStringLiteral("Механика"), QStringLiteral("MECH"));
    Entity(QStringLiteral("Время"), QStringLiteral("TIME"));
    om::Object* force = Entity(QStringLiteral("Сила"), QStringLiteral("FORCE"), mechanics);
    {
        TMEntitySelectLogic logic(*space, force);
        TfrmMEntitySelect window(logic);
        EXPECT_EQ(logic.Selected(), force);
        EXPECT_TRUE(window.TreeView()->isExpanded(logic.Tree().Locate(mechanics)));
        EXPECT_TRUE(window.SelectButton()->isEnabled());
        window.show();
        Shot(window, QStringLiteral("MEntitySelect"));
    }
    {
        TMEntitySelectLogic logic(*space, nullptr);
        TfrmMEntitySelect window(logic);
        EXPECT_EQ(TextOf(logic.Selected(), u"caption"), QStringLiteral("Время"));
    }
    {
        TMEntitySelectLogic logic(*space, nullptr);
        // An empty index clears the selection, and without a selection there is nothing to accept.
        logic.Select({});
        EXPECT_FALSE(logic.CanSelect());
    }
}

// ---- descriptions ----

// The material wizard's "Условие замены": one editor under the substitutes, that of the focused substitution; the
// text typed for one substitution stays with it when another is focused, and the text still being typed is kept by
// OK. Every other substitution keeps its own condition.
TEST_F(PropDefTest, TheMaterialWizardKeepsEachSubstitutionsConditionWithOneEditor) {
    om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
    om::Object* st45 = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels);
    // Three substitutes are added but only rows 0 and 2 get a text. The middle one is left alone
    // to show that text does not spill over to a neighbour.
    for (const char* name : {"Сталь 20", "Сталь 30", "Сталь 40"})
        st45->list(u"substitutes").add(Leaf(QStringLiteral("Material"), QString::fromUtf8(name), steels));
    std::vector<int> editors;
    Script({[&](QDialog& d) {
        TStdWizardForm& f = WizardOf(d);
        f.Logic().PageChanged(2);
        ProcessEvents();
        auto* grid = f.findChild<QTableView*>(QStringLiteral("tvSubstitutes"));
        auto* host = f.findChild<QWidget*>(QStringLiteral("pnCondition"));
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(host, nullptr);
        // Selects a row, lets the pending events bring up its editor and counts the editors under
        // the panel. The count is stored before the early return, so a wrong number is reported by
        // the check at the end.
        const auto typeInto = [&](int row, const QString& text) {
            grid->setCurrentIndex(grid->model()->index(row, 0));
            ProcessEvents();
            const QList<TfrmDescriptionEditor*> shown = host->findChildren<TfrmDescriptionEditor*>();
            editors.push_back(int(shown.size()));
            if (shown.size() != 1) return;
            shown.front()->Editor()->setFocus();
            shown.front()->Editor()->insertPlainText(text);
        };
        // Moving on to row 2 takes the editor away from row 0, so the first text has to be saved
        // by the change of row and not by OK.
        typeInto(0, QStringLiteral("для сварных конструкций"));
        typeInto(2, QStringLiteral("при толщине до 20 мм"));
        // OK while the editor of the last substitution still has the focus.
        f.Logic().ActionOK();
    }});
    ASSERT_NE(ExecuteMaterialWizard(*space, 1, st45, false, steels), nullptr);
    EXPECT_EQ(editors, (std::vector<int>{1, 1}));
    // The condition belongs to the link between two materials, not to the substitute itself.
    // Keying the map by the substitute's name makes the comparison independent of the order of the
    // links.
    std::map<QString, QString> conditions;
    for (om::Object* link : st45->list(u"substitutesSubstitution").items())
        conditions[TextOf(LinkOf(link, u"substitutes"), u"name")] = TextOf(link, u"descriptionAsString");
    EXPECT_EQ(conditions, (std::map<QString, QString>{{QStringLiteral("Сталь 20"), QStringLiteral("для сварных конструкций")},
                                                     {QStringLiteral("Сталь 30"), QString()},
                                                     {QStringLiteral("Сталь 40"), QStringLiteral("при толщине до 20 мм")}}));
}

// The first save creates the description object and links it to the definition. Saving an empty
// text later deletes that object and clears the link, so no empty description stays behind.
TEST_F(PropDefTest, SavingADescriptionWritesHtmlAndAnEmptyTextDeletesIt) {
    om::Object* def = Def(QStringLiteral("Описанное"), commonGroup);
    TDescriptionEditorLogic d;
    d.SetEditable(true);
    d.SetOwnerObject(def);
    d.Document().setPlainText(QStringLiteral("Сталь конструкционная"));
    ASSERT_TRUE(d.SaveDescription());
    om::Object* description = LinkOf(def, u"description");
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->get(u"strings").toBytes().contains("<html"));
    EXPECT_EQ(TextOf(def, u"descriptionAsString"), QStringLiteral("Сталь конструкционная"));
    d.Document().setPlainText(QString());
    // The flag is set by hand, so the second save does not depend on whether setting an empty text
    // counts as an edit.
    d.Document().setModified(true);
    ASSERT_TRUE(d.SaveDescription());
    EXPECT_TRUE(Deleted(description));
    EXPECT_EQ(LinkOf(def, u"description"), nullptr);
}

// The picture cannot be found, so the save fails partway. Neither the link nor a stray Description
// object may remain after that, and the user is told the likely cause.
TEST_F(PropDefTest, AFailedFirstSaveLeavesNoDescription) {
    om::Object* def = Def(QStringLiteral("С рисунком"), commonGroup);
    TDescriptionEditorLogic d;
    d.SetEditable(true);
    d.SetOwnerObject(def);
    d.Document().setHtml(QStringLiteral("<p>Рисунок: <img src=\"missing-picture.png\"></p>"));
    d.Document().setModified(true);
    EXPECT_FALSE(d.SaveDescription());
    EXPECT_EQ(LinkOf(def, u"description"), nullptr);
    EXPECT_TRUE(All(QStringLiteral("Description")).empty());
    EXPECT_TRUE(boxes.Last().Text.startsWith(QStringLiteral("Ошибка при сохранении описания объекта.\n")));
    EXPECT_TRUE(boxes.Last().Text.endsWith(QStringLiteral(".\nВозможная причина - неподдерживаемый формат графического файла.")));
}

// The logic starts read-only. Text can still be modified then, and saving answers true without
// storing anything, so a caller does not take the read-only state for an error.
TEST_F(PropDefTest, AReadOnlyFrameSavesNothingAndRebindingClearsTheModifiedFlag) {
    om::Object* a = Def(QStringLiteral("А"), commonGroup);
    om::Object* b = Def(QStringLiteral("Б"), commonGroup);
    TDescriptionEditorLogic d;
    d.SetOwnerObject(a);
    d.Document().setPlainText(QStringLiteral("текст"));
    EXPECT_TRUE(d.IsModified());
    EXPECT_TRUE(d.SaveDescription());
    EXPECT_EQ(LinkOf(a, u"description"), nullptr);
    d.SetEditable(true);
    d.Document().setPlainText(QStringLiteral("ещё"));
    // Binding to another owner starts afresh: text typed for the first definition must not count
    // as a change to the second.
    d.SetOwnerObject(b);
    EXPECT_FALSE(d.IsModified());
}

// Two kinds of source are told apart. An existing but empty description replaces the target's old
// one with an empty one, while a source with no description leaves the target with none.
TEST_F(PropDefTest, CopiesOfDescriptionsFollowTheSource) {
    om::Object* withEmpty = Def(QStringLiteral("Пустое описание"), commonGroup);
    om::Object* empty = system->create(u"Description");
    withEmpty->set(u"description", om::Value(empty));
    om::Object* target = Def(QStringLiteral("Цель"), commonGroup);
    om::Object* old = system->create(u"Description");
    old->set(u"strings", om::Value(QByteArray("старое")));
    target->set(u"description", om::Value(old));
    CopyDescriptionTo(*target, *withEmpty);
    ASSERT_NE(LinkOf(target, u"description"), nullptr);
    EXPECT_TRUE(LinkOf(target, u"description")->get(u"strings").toBytes().isEmpty());
    // The replaced description is deleted and not merely unlinked, so it does not remain in the
    // model without an owner.
    EXPECT_TRUE(Deleted(old));
    om::Object* without = Def(QStringLiteral("Без описания"), commonGroup);
    CopyDescriptionTo(*target, *without);
    EXPECT_EQ(LinkOf(target, u"description"), nullptr);
}

// Loads the editor from its library and hands its entry point to the logic through the LoadEditor
// hook. The text goes out to the window, is replaced there and comes back, leaving the document
// modified.
TEST_F(PropDefTest, TheOutsideEditorGivesBackWhatTheUserWrote) {
    QLibrary library(QStringLiteral(SUITE_BLOB_EDITOR));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    auto show = reinterpret_cast<TShowBlobEditor>(library.resolve("ShowBlobEditor"));
    ASSERT_NE(show, nullptr);
    om::Object* def = Def(QStringLiteral("Внешний"), commonGroup);
    TDescriptionEditorLogic d;
    d.LoadEditor = [show] { return show; };
    d.SetEditable(true);
    d.SetOwnerObject(def);
    d.Document().setPlainText(QStringLiteral("старый"));
    // Cleared so that a modified document afterwards can only be the work of the outside editor.
    d.Document().setModified(false);
    QString seen;
    // The call that opens the editor blocks until the dialog closes. The timer is therefore set
    // beforehand; it fires inside the dialog's own event loop and finds the dialog as the active
    // modal widget.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QTextEdit*>(QStringLiteral("RichEdit"));
        seen = edit->toPlainText();
        edit->selectAll();
        edit->insertPlainText(QStringLiteral("новый текст"));
        dialog->accept();
    });
    d.OpenExternalEditor(nullptr);
    EXPECT_EQ(seen, QStringLiteral("старый"));
    EXPECT_EQ(d.Document().toPlainText(), QStringLiteral("новый текст"));
    EXPECT_TRUE(d.IsModified());
    // Read-only, the editor changes nothing whatever is typed.
    d.SetEditable(false);
    // The dialog is accepted here as well, so the unchanged text comes from the read-only state
    // and not from a cancelled window.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QTextEdit*>(QStringLiteral("RichEdit"))->setPlainText(QStringLiteral("чужой"));
        dialog->accept();
    });
    d.OpenExternalEditor(nullptr);
    EXPECT_EQ(d.Document().toPlainText(), QStringLiteral("новый текст"));
}

}  // namespace
}  // namespace materials::catalogtest
