/*
 * Runs the wizard for sortament instances on an in-memory catalog, without a user. A test queues a
 * callback per expected wizard dialog and then calls the function that opens it; the modal runner
 * shows the form, hands it to the next callback and closes whatever was left open. Message boxes
 * are answered from a script that has to be filled before the action that raises them.
 * Observations made inside a callback are mostly copied to locals and compared after the call,
 * because the form and its wizard are gone by then. The checks cover naming from the designation
 * pattern, duplicates, the three modes, the drawn pattern, the kept width and the help numbers.
 */
#include "materials/catalog/sortament/SortamentWindows.h"
#include "materials/catalog/wizards/WizardWindows.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/core/LinkedObjectsFrames.h"
#include "materials/catalog/sortament/SortamentExFrameLogic.h"
#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/catalog/core/tests/CatalogFixture.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/ModelServices.h"
#include "materials/services/UndoManager.h"
#include "materials/properties/DesignationPatterns.h"
#include "materials/foundation/RegistryXML.h"
#include "materials/properties/DesignationPatternControl.h"
#include "materials/properties/Designations.h"
#include "materials/properties/PropertiesBinding.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QToolTip>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <deque>

namespace materials::catalogtest {
namespace {

// Gives the path of a picture in a directory fixed at build time. The pictures are saved for
// people to look at; no test compares them.
QString WizardShot(const QString& name) { return QDir(QStringLiteral(SUITE_CATALOG_SHOT_DIR)).filePath(name); }

// A round bar of steel under a TU document whose pattern shows the sortament's name and an enumerated accuracy
// ("А", "Б"); one instance with accuracy "А".
// The wizard's kept description width, set for one test; what the settings held goes back at the end (they are
// shared by the tests of the program).
class DescriptionWidthSetting {
public:
    // The old value is read in the initializer list, before the body overwrites it. An object of
    // this class has to outlive the wizard calls of its test, because its destructor puts the old
    // value back.
    explicit DescriptionWidthSetting(int width) : before_(Read()) { Write(width); }
    ~DescriptionWidthSetting() { Write(before_); }
    // Zero stands for a width that is not stored, as it is the default passed to ReadInteger.
    static int Read() { return Open().ReadInteger(QStringLiteral("pnPropValueDescription.Width"), 0); }
    static void Write(int width) { Open().WriteInteger(QStringLiteral("pnPropValueDescription.Width"), width); }

private:
    // The key is opened on each access because the registry object is shared, and the wizard under
    // test may have left another key open in between.
    static TCustomRegistry& Open() {
        TCustomRegistry& registry = GetRegistryXML();
        registry.OpenKey(QStringLiteral("\\wizards\\SortamentExWizard"));
        return registry;
    }
    const int before_;
};

// The constructor prepares one sortament-material link, one typo-size and one existing instance
// named "Круг А". The tests create a sibling of it, edit it or open it read-only.
class SortamentExWizardTest : public CatalogFixture {
protected:
    SortamentExWizardTest() {
        InstallDesignationServices(*system);
        undo.SetSystemHandle(system.get());
        space->SetUndoManager(&undo);
        // The windows live in a set of their own, which the destructor releases while the undo
        // manager and the space of the base fixture are still there.
        windows = std::make_unique<TExtensionSet>(space->Extensions());
        InstallWizardWindows(*windows);
        InstallSortamentWindows(*windows);
        om::Object* conditions = CreateDocumentGroup(*system, QStringLiteral("ТУ"), 4);
        tu = Document(QStringLiteral("GOST_TU"), QStringLiteral("ГОСТ 1050-2013"), conditions);
        om::Object* steels = Group(QStringLiteral("MaterialGroup"), QStringLiteral("Стали"));
        om::Object* steel = Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 20"), steels);
        om::Object* sortament = Leaf(QStringLiteral("Sortament"), QStringLiteral("Круг"), Group(QStringLiteral("SortamentGroup"), QStringLiteral("Прокат")));
        pair = Pair(sortament, steel);
        pair->set(u"gost_TU", tu);
        size = TypoSize(sortament, QStringLiteral("10"));
        om::Object* props = Group(QStringLiteral("PropDefGroup"), QStringLiteral("Обозначения"));
        accuracy = Leaf(QStringLiteral("PropDef"), QStringLiteral("Точность"), props);
        accuracy->set(u"propType", qint32(1));
        // The order counts: items[0] is "А" and items[1] is "Б", and the tests refer to them by
        // these indexes and by their places in the wizard's list.
        for (const char* text : {"А", "Б"}) {
            om::Object* item = system->create(u"PropDefEnumItem");
            item->set(u"propDef", accuracy);
            item->set(u"itemValue", QString::fromUtf8(text));
            items.push_back(item);
        }
        // The pattern is not created here, as the document already has one. Its fields are deleted
        // so that the names depend on nothing but the two fields set up below.
        om::Object* pattern = LinkOf(tu, u"designationPattern");
        // Loops over a copy of the list, because deleting a field changes the list it is taken
        // from.
        for (om::Object* old : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) old->deleteObject();
        om::Object* name = system->create(u"FieldDef");
        name->set(u"designationPattern", pattern);
        // The two kinds of field used in these tests: type 0 takes its text from an expression,
        // type 1 from the value of the property in propDef.
        name->set(u"fieldType", qint32(0));
        name->set(u"expression", QStringLiteral("sortamentMaterial.sortament.name"));
        name->set(u"nativeNumb", qint32(0));
        om::Object* field = system->create(u"FieldDef");
        field->set(u"designationPattern", pattern);
        field->set(u"fieldType", qint32(1));
        field->set(u"propDef", accuracy);
        // The prefix belongs to the accuracy field. With a value the name is "Круг" + " " + "А" =
        // "Круг А"; without one the space goes too and the name is just "Круг".
        field->set(u"prefix", QStringLiteral(" "));
        field->set(u"nativeNumb", qint32(1));
        auto* patternObject = ModelCast<TDesignationPattern>(pattern);
        // The first list is the left block and the third the bottom one, as the pattern test below
        // shows. Both fields stand on the left here, the name before the accuracy.
        ApplyPatternControl(patternObject, {{ModelCast<TFieldDef>(name), ModelCast<TFieldDef>(field)}, {}, {}, {}});
        RenumberDesignationFields(patternObject);
        // Created with an empty name. The accuracy has to be added before derivedName is read, so
        // that the stored name becomes "Круг А".
        existing = Instance(pair, size, QString());
        ModelCast<TSortamentEx>(existing)->AddEnumPropValue(ModelCast<TPropDefEnumItem>(items[0]));
        existing->set(u"name", existing->get(u"derivedName").toString());
    }
    ~SortamentExWizardTest() override {
        windows.reset();
    }

    TModalRunner Runner() {
        return [this](QDialog& dialog) {
            auto* form = dynamic_cast<TStdWizardForm*>(&dialog);
            if (!form || steps.empty()) {
                dialog.reject();
                return int(QDialog::Rejected);
            }
            form->ShowAndStart();
            auto step = steps.front();
            // Taken off the queue before it runs, so that a wizard opened from inside the callback
            // gets the next one and not the same one again.
            steps.pop_front();
            step(*form);
            // A callback may return with the wizard still open, as the read-only tests do.
            // Aborting it here lets the modal call come to an end with a result other than OK.
            if (!form->Logic().Closed() && form->Logic().Wizard()) form->Logic().Wizard()->Abort();
            return dialog.result();
        };
    }
    static TfrmSortamentExWizard* Host(TStdWizardForm&) {
        TMaterialsWizard* w = TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentExWizard"));
        return w ? &static_cast<TSortamentExWizard*>(w)->Host() : nullptr;
    }
    // Finds the open wizard by its registered name. The result is null when none is open, and the
    // cast keeps it null, so callers check it before use.
    static TSortamentExWizard* Running() {
        return static_cast<TSortamentExWizard*>(TMaterialsWizard::FindMaterialsWizard(QStringLiteral("TfrmSortamentExWizard")));
    }
    // Works out the help number as the form would: the fixed number of the wizard first, which its
    // handler, if one is set, may then replace according to step and page.
    static int Help(TStdWizardForm& form) {
        TlxCustomWizard& wizard = *form.Logic().Wizard();
        QVariant value = wizard.HelpContext;
        if (wizard.OnGetHelpContext) wizard.OnGetHelpContext(wizard, value);
        return value.toInt();
    }
    static int StepIndex(TStdWizardForm& form) { return form.Logic().Wizard()->Steps.CurrentIndex(); }

    TUndoManager undo{QStringLiteral("CustomDummy")};
    std::unique_ptr<TExtensionSet> windows;
    TScriptedMessageService boxes;
    // Declared after boxes because it refers to it. Members are destroyed in reverse, so the scope
    // ends before the scripted service goes away.
    TMessageServiceScope boxScope{boxes};
    std::deque<std::function<void(TStdWizardForm&)>> steps;
    // The callback captures the fixture and looks at steps when a dialog opens, so tests can queue
    // their callbacks long after this member was built.
    TModalRunnerScope runner{Runner()};
    om::Object *tu = nullptr, *pair = nullptr, *size = nullptr, *accuracy = nullptr, *existing = nullptr;
    std::vector<om::Object*> items;
};

TEST_F(SortamentExWizardTest, ANewInstanceIsNamedAsItsValuesAreChosenAndADuplicateKeepsTheFirstStep) {
    std::vector<int> helps;
    QStringList offered;
    QString question;
    int stayedOn = -1;
    steps.push_back([&](TStdWizardForm& form) {
        TSortamentExWizard* w = Running();
        ASSERT_TRUE(w);
        // The pattern has two fields, but the name comes from an expression and cannot be chosen,
        // so the accuracy is the one row.
        ASSERT_EQ(w->Fields().Count(), 1);
        EXPECT_EQ(w->Fields().CellText(0, 0), QStringLiteral("Точность"));
        // The first choice: no empty entry while the instance has no accuracy.
        offered = w->Choices(0);
        // The second argument is an index into the current list. The list is "А", "Б" at first, so
        // 0 means "А". Once a value is set, an empty entry appears in front, which makes "Б"
        // number 2 in the later call.
        w->Choose(0, 0);
        EXPECT_EQ(TextOf(w->Instance(), u"name"), QStringLiteral("Круг А"));
        form.grab().save(WizardShot(QStringLiteral("SortamentExWizardStep0.png")));
        // Accuracy "А" is the existing instance: Next asks and stays.
        boxes.Answer(idNo);
        // The question comes up inside this call, so the answer was scripted beforehand. No
        // declines to show the existing instance, and the wizard is to remain where it is.
        form.Logic().ActionNext();
        // Copied with a guard, so that a missing question shows up as a failed comparison later
        // and not as a read from an empty list.
        if (!boxes.Shown().empty()) question = boxes.Last().Text;
        stayedOn = StepIndex(form);
        helps.push_back(Help(form));
        // "Б" differs: on to the code and status, the description, the pages of the object wizard.
        w->Choose(0, 2);
        EXPECT_EQ(TextOf(w->Instance(), u"name"), QStringLiteral("Круг Б"));
        form.Logic().ActionNext();
        helps.push_back(Help(form));
        form.grab().save(WizardShot(QStringLiteral("SortamentExWizardStep1.png")));
        form.Logic().ActionNext();
        helps.push_back(Help(form));
        form.grab().save(WizardShot(QStringLiteral("SortamentExWizardStep2.png")));
        // Walks through the remaining pages. The limit of 8 and the break on an unchanged step
        // keep a page that refuses to go on from turning this into an endless loop.
        while (form.Logic().Button(wbNext).Enabled && StepIndex(form) < 8) {
            const int before = StepIndex(form);
            form.Logic().ActionNext();
            if (StepIndex(form) == before) break;
            helps.push_back(Help(form));
            form.grab().save(WizardShot(QStringLiteral("SortamentExWizardStep%1.png").arg(StepIndex(form))));
        }
        form.Logic().ActionOK();
    });
    // Runs the callback above to its end before it returns, so the locals it fills are ready for
    // the checks below.
    om::Object* made = ExecuteNewSortamentExWizard(*space, pair, size);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("А"), QStringLiteral("Б")}));
    EXPECT_EQ(question, QStringLiteral("Экземпляр сортамента уже присутствует в справочнике.\nОбозначение: Круг А\n"
                                       "Показать указанный объект в справочнике?"));
    EXPECT_EQ(stayedOn, 0);
    // The steps of the wizard, then the suppliers and the summary of the object wizard (the properties page comes
    // with the property-value windows, which these tests do not install).
    EXPECT_EQ(helps, (std::vector<int>{937, 938, 939, 941, 942}));
    ASSERT_TRUE(made);
    EXPECT_EQ(TextOf(made, u"name"), QStringLiteral("Круг Б"));
    EXPECT_EQ(LinkOf(made, u"typoSizeValue"), size);
    EXPECT_EQ(LinkOf(made, u"sortamentMaterial"), pair);
    // Level zero means that the wizard left no open undo block behind, even though it was stopped
    // once by the duplicate.
    EXPECT_EQ(undo.Level(), 0);
}

TEST_F(SortamentExWizardTest, TheEmptyEntryRemovesTheValueAndInformModeOffersNone) {
    bool emptyFirst = false, named = false;
    steps.push_back([&](TStdWizardForm& form) {
        TSortamentExWizard* w = Running();
        ASSERT_TRUE(w);
        emptyFirst = w->Choices(0).value(0).isEmpty();
        EXPECT_EQ(Help(form), 33);
        // The instance already has an accuracy, so index 0 is the empty entry here, and choosing
        // it takes the value away.
        w->Choose(0, 0);
        // Compared while the wizard is open, to show that the name follows the choice at once. The
        // same check after the call shows that OK kept it.
        named = TextOf(existing, u"name") == QStringLiteral("Круг");
        EXPECT_TRUE(w->ValueText(w->Fields().ObjectAt(0)).isEmpty());
        form.Logic().ActionNext();
        EXPECT_EQ(Help(form), 33);
        form.Logic().ActionOK();
    });
    EXPECT_TRUE(ExecuteSortamentExWizard(*space, 1, existing, nullptr));
    EXPECT_TRUE(emptyFirst);
    EXPECT_TRUE(named);
    EXPECT_EQ(TextOf(existing, u"name"), QStringLiteral("Круг"));

    // Inform: the lists offer no empty entry and choose nothing, the status is read-only, no code buttons.
    ModelCast<TSortamentEx>(existing)->AddEnumPropValue(ModelCast<TPropDefEnumItem>(items[1]));
    QStringList offered;
    bool statusReadOnly = false, codeButtonsHidden = false;
    steps.push_back([&](TStdWizardForm& form) {
        TSortamentExWizard* w = Running();
        ASSERT_TRUE(w);
        offered = w->Choices(0);
        // Tried on purpose in the read-only mode: the value must still be "Б" afterwards, although
        // index 0 of this list is "А".
        w->Choose(0, 0);
        TfrmSortamentExWizard& host = w->Host();
        statusReadOnly = !host.StatusBox()->isEnabled();
        // isVisibleTo answers for the button relative to the form, so the result does not depend
        // on whether the form itself is on the screen.
        codeButtonsHidden = !host.DeleteCodeButton()->isVisibleTo(&form);
        EXPECT_EQ(Help(form), 33);
        form.grab().save(WizardShot(QStringLiteral("SortamentExWizardInform.png")));
    });
    // The callback presses nothing, so the runner aborts the wizard and the call reports false.
    EXPECT_FALSE(ExecuteSortamentExWizard(*space, 2, existing, nullptr));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("А"), QStringLiteral("Б")}));
    EXPECT_EQ(ModelCast<TSortamentEx>(existing)->GetEnumPropValue(ModelCast<TPropDef>(accuracy)), items[1]);
    EXPECT_TRUE(statusReadOnly);
    EXPECT_TRUE(codeButtonsHidden);
}

TEST_F(SortamentExWizardTest, OpenedForADesignationPropertyItFocusesItsRow) {
    // A second field before the accuracy: the row of the accuracy is the second.
    om::Object* pattern = LinkOf(tu, u"designationPattern");
    // Placed in the same group as the accuracy through its partOf link, and given the same
    // property type so that it makes a second row to choose in.
    om::Object* grade = Leaf(QStringLiteral("PropDef"), QStringLiteral("Группа"), LinkOf(accuracy, u"partOf"));
    grade->set(u"propType", qint32(1));
    om::Object* field = system->create(u"FieldDef");
    field->set(u"designationPattern", pattern);
    field->set(u"fieldType", qint32(1));
    field->set(u"propDef", grade);
    field->set(u"nativeNumb", qint32(0));
    std::vector<TFieldDef*> left;
    for (om::Object* f : pattern->list(u"fieldDef").items()) left.push_back(ModelCast<TFieldDef>(f));
    ApplyPatternControl(ModelCast<TDesignationPattern>(pattern), {left, {}, {}, {}});
    RenumberDesignationFields(ModelCast<TDesignationPattern>(pattern));
    om::Object* focused = nullptr;
    // Returns the focused field itself. It is a model object and not a part of the form, so it can
    // still be examined after the wizard has closed.
    steps.push_back([&](TStdWizardForm&) {
        if (TSortamentExWizard* w = Running()) focused = w->FocusedField();
    });
    ExecuteSortamentExWizard(*space, 1, existing, accuracy);
    EXPECT_EQ(LinkOf(focused, u"propDef"), accuracy);
}

// The pattern page draws the TU document's pattern: the fields in their blocks by their short names, the full name
// as the hint; a double click switches between the fixed width and the widest field's.
TEST_F(SortamentExWizardTest, ThePatternPageDrawsTheInstancesPattern) {
    om::Object* pattern = LinkOf(tu, u"designationPattern");
    std::vector<TFieldDef*> left;
    for (om::Object* f : pattern->list(u"fieldDef").items()) left.push_back(ModelCast<TFieldDef>(f));
    // Sorted by number so that left[0] is certainly the name and left[1] the accuracy; the checks
    // below rely on these two positions.
    std::sort(left.begin(), left.end(), [](TFieldDef* a, TFieldDef* b) { return a->nativeNumb() < b->nativeNumb(); });
    ASSERT_EQ(left.size(), 2u);
    // A fraction after the name and the accuracy: the accuracy above the line, the name again below it.
    om::Object* below = system->create(u"FieldDef");
    below->set(u"designationPattern", pattern);
    below->set(u"fieldType", qint32(0));
    below->set(u"expression", QStringLiteral("sortamentMaterial.material.name"));
    ApplyPatternControl(ModelCast<TDesignationPattern>(pattern), {left, {}, {ModelCast<TFieldDef>(below)}, {}});
    RenumberDesignationFields(ModelCast<TDesignationPattern>(pattern));
    // Holds what is read from the page while it exists. The arrays are indexed by the block
    // constants, one entry for each of the four blocks.
    struct Drawn {
        bool enabled = false;
        std::array<QStringList, 4> captions;
        std::array<QStringList, 4> hints;
        QStringList texts, wideTexts, fullCaptions;
        QString tip;
        bool tipBelow = false;
        int width = 0, wide = 0, back = 0;
    } drawn;
    steps.push_back([&](TStdWizardForm& form) {
        TSortamentExWizard* w = Running();
        ASSERT_TRUE(w);
        TfrmSortamentExWizard& host = w->Host();
        drawn.enabled = host.DesignationPages()->isTabEnabled(1);
        host.DesignationPages()->setCurrentIndex(1);
        for (int block : {bkLeft, bkTop, bkBottom, bkRight})
            for (TlxFieldDef* field : host.PatternDrawing().Block(block)) {
                drawn.captions[size_t(block)] << field->Caption();
                drawn.hints[size_t(block)] << host.PatternView()->HintOf(field);
            }
        // Reads the labels as they are drawn at the moment of the call, so that the texts of the
        // narrow and the wide state can be compared.
        const auto texts = [&] {
            QStringList out;
            for (TlxFieldDef* field : host.PatternDrawing().Block(bkLeft)) out << host.PatternView()->LabelOf(field)->text();
            return out;
        };
        for (TlxFieldDef* field : host.PatternDrawing().Block(bkLeft)) drawn.fullCaptions << field->Caption();
        // The form needs a size and a finished layout before the labels have real widths, as the
        // cutting of their texts depends on those.
        form.resize(760, 560);
        form.show();
        ProcessEvents();
        drawn.texts = texts();
        // The mouse entering the field shows its full name below it.
        QLabel* label = host.PatternView()->LabelOf(host.PatternDrawing().Block(bkLeft).at(1));
        // The event takes the position three times: in the label, in its window and on the screen.
        // Sending it directly keeps the test independent of the real mouse.
        QEnterEvent enter(QPointF(2, 2), label->mapTo(label->window(), QPointF(2, 2)), label->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(label, &enter);
        drawn.tip = QToolTip::text();
        // Qt has no public access to the tooltip widget, so it is found among the top-level
        // windows by its class name. It passes if its top is not above the lower edge of the
        // label.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                drawn.tipBelow = top->geometry().top() >= label->mapToGlobal(label->rect().bottomLeft()).y();
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        // Read three times around two toggles, which should give 50, some other width and 50
        // again.
        drawn.width = host.PatternDrawing().FieldWidth();
        host.TogglePatternWidth();
        drawn.wide = host.PatternDrawing().FieldWidth();
        drawn.wideTexts = texts();
        form.grab().save(WizardShot(QStringLiteral("SortamentExWizardPattern.png")));
        host.TogglePatternWidth();
        drawn.back = host.PatternDrawing().FieldWidth();
    });
    ExecuteSortamentExWizard(*space, 2, existing, nullptr);
    EXPECT_TRUE(drawn.enabled);
    const auto names = [&](std::initializer_list<TFieldDef*> fields, QString (*name)(TFieldDef*)) {
        QStringList out;
        for (TFieldDef* f : fields) out << name(f);
        return out;
    };
    EXPECT_EQ(drawn.captions[bkLeft], names({left[0], left[1]}, &GetFieldDefShortName));
    EXPECT_EQ(drawn.hints[bkLeft], names({left[0], left[1]}, &GetFieldDefFullName));
    EXPECT_EQ(drawn.captions[bkBottom], names({ModelCast<TFieldDef>(below)}, &GetFieldDefShortName));
    EXPECT_TRUE(drawn.captions[bkTop].isEmpty());
    EXPECT_TRUE(drawn.captions[bkRight].isEmpty());
    // Makes sure that the short and the full name of the accuracy differ; otherwise the
    // comparisons of captions and hints could not tell one from the other.
    EXPECT_NE(drawn.hints[bkLeft][1], drawn.captions[bkLeft][1]);
    // A caption wider than its box is cut with "…" in the fixed width and whole in the widest.
    ASSERT_EQ(drawn.texts.size(), 2);
    EXPECT_TRUE(drawn.texts[1].endsWith(QChar(0x2026))) << drawn.texts[1].toStdString();
    // Without its last character, the "…", the cut text has to be the beginning of the full
    // caption.
    EXPECT_TRUE(drawn.fullCaptions[1].startsWith(drawn.texts[1].chopped(1)));
    EXPECT_EQ(drawn.wideTexts, drawn.fullCaptions);
    EXPECT_EQ(drawn.tip, drawn.hints[bkLeft][1]);
    EXPECT_TRUE(drawn.tipBelow);
    EXPECT_EQ(drawn.width, 50);
    EXPECT_NE(drawn.wide, 50);
    EXPECT_EQ(drawn.back, 50);
}

// The width of the description beside the fields is kept in the user's settings.
TEST_F(SortamentExWizardTest, TheDescriptionWidthIsKept) {
    // Starts from a stored width of 0, so a width left by an earlier run cannot make the test
    // pass.
    DescriptionWidthSetting width(0);
    int set = 0, restored = 0;
    steps.push_back([&](TStdWizardForm& form) {
        QSplitter* split = Running()->Host().DescriptionSplitter();
        form.resize(760, 560);
        form.show();
        ProcessEvents();
        const int total = split->sizes().value(0) + split->sizes().value(1);
        // The pane sizes are shared out from the real total, so the description gets 230 and the
        // fields the rest.
        split->setSizes({total - 230, 230});
        // Read back and not assumed, because a splitter may adjust the requested sizes to the
        // limits of its panes.
        set = split->sizes().value(1);
        // The wizard is cancelled on purpose: the width is a setting of the window and is kept
        // although nothing is saved in the catalog.
        form.Logic().ActionCancel();
    });
    ExecuteSortamentExWizard(*space, 2, existing, nullptr);
    EXPECT_EQ(DescriptionWidthSetting::Read(), set);
    steps.push_back([&](TStdWizardForm& form) {
        form.resize(760, 560);
        form.show();
        ProcessEvents();
        restored = Running()->Host().DescriptionSplitter()->sizes().value(1);
        form.Logic().ActionCancel();
    });
    ExecuteSortamentExWizard(*space, 2, existing, nullptr);
    // Without this check the test would also pass if the splitter had refused the request and both
    // runs showed the same default width.
    EXPECT_EQ(set, 230);
    EXPECT_EQ(restored, set);
}

// In a window bigger than the default the description opens at its kept width and keeps it as the window grows.
TEST_F(SortamentExWizardTest, TheDescriptionWidthIsKeptInABiggerWindow) {
    DescriptionWidthSetting width(230);
    int restored = 0, grown = 0;
    steps.push_back([&](TStdWizardForm& form) {
        form.resize(1100, 700);
        form.show();
        ProcessEvents();
        restored = Running()->Host().DescriptionSplitter()->sizes().value(1);
        // The window grows by 200 while the description must stay at 230, so the added width has
        // to go to the fields.
        form.resize(1300, 700);
        ProcessEvents();
        grown = Running()->Host().DescriptionSplitter()->sizes().value(1);
        form.Logic().ActionCancel();
    });
    ExecuteSortamentExWizard(*space, 2, existing, nullptr);
    EXPECT_EQ(restored, 230);
    EXPECT_EQ(grown, 230);
}

// Help follows the step and the page only while inserting.
TEST(SortamentExWizardHelpTest, HelpFollowsStepAndPageOnlyInInsertMode) {
    // Needs no fixture, since the help number is a pure function of mode, step and page. Step 3
    // appears with two pages, 940 for the properties and 33 for the description, which shows that
    // the page counts as well as the step.
    struct Case {
        TlxWizardMode mode;
        int step, page, help;
    };
    const Case cases[] = {{wmInsert, 0, pkHost, 937}, {wmInsert, 1, pkHost, 938}, {wmInsert, 2, pkHost, 939},
                          {wmInsert, 3, pkProperties, 940}, {wmInsert, 4, pkSuppliers, 941}, {wmInsert, 5, pkSummary, 942},
                          {wmInsert, 3, pkDescription, 33}, {wmUpdate, 0, pkHost, 33}, {wmUpdate, 3, pkProperties, 33},
                          {wmInform, 4, pkSuppliers, 33}, {wmInform, 1, pkHost, 33}};
    for (const Case& c : cases)
        EXPECT_EQ(SortamentExWizardHelpContext(c.mode, c.step, c.page), c.help) << int(c.mode) << ' ' << c.step << ' ' << c.page;
}

// The instance frame's insert runs the wizard; without a TU document it refuses with the program's text.
TEST_F(SortamentExWizardTest, TheFrameInsertsThroughTheWizard) {
    TSortamentExFrameLogic frame(*space);
    QList<QAction*> actions;
    // The actions are children of the frame and are deleted with it. They are handed over by
    // position, and the first is the insert used below.
    for (int i = 0; i < 8; ++i) actions << new QAction(&frame);
    frame.SetActionList(actions);
    frame.SetEditMode(true);
    frame.SetTypoSizesActive(true);
    frame.SetSortamentMaterial(pair);
    // The link and the typo-size together give the frame what a new instance needs, and the insert
    // action is expected to be enabled from here on.
    frame.SetTypoSizeValue(size);
    ASSERT_TRUE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isVisible());
    steps.push_back([&](TStdWizardForm& form) {
        // The new instance has no accuracy yet, so the list has no empty entry and index 1 is "Б".
        // Choosing "А" would run into the instance made by the fixture.
        if (TSortamentExWizard* w = Running()) w->Choose(0, 1);
        form.Logic().ActionOK();
    });
    actions[0]->trigger();
    EXPECT_EQ(TextOf(frame.GetCurrent(), u"name"), QStringLiteral("Круг Б"));
    // The cast gives the null a type, so that the link is cleared by the overload for objects.
    pair->set(u"gost_TU", static_cast<om::Object*>(nullptr));
    // The document went away behind the frame's back and the action is still enabled, so the
    // trigger gets through to the refusal. Only then does the frame disable it, as the last check
    // shows.
    actions[0]->trigger();
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("Невозможно создать экземпляр сортамента!\nОтсутствует ГОСТ на ТУ."));
    EXPECT_FALSE(actions[0]->isEnabled());
}

}  // namespace
}  // namespace materials::catalogtest
