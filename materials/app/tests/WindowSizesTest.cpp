// Every window of the program at the size it opens with shows each of its controls whole: no button whose caption
// is cut, no group of options squeezed to an empty strip, no list two pixels high, nothing cut by the panel it sits
// in, and the window itself within the screen. One case per window class, opened as the program opens it (its
// entry routine, the modal run taken by the test) over the demo catalog in a catalog file of the test's own; a
// wizard is walked through its steps and a window's tabs are each looked at. The Russian copy runs the table under
// the Russian locale.

#include "materials/admin/AdminCategoryAssign.h"
#include "materials/admin/AdminCategoryWindows.h"
#include "materials/admin/ApplyUpdates.h"
#include "materials/admin/CanDeleteGroup.h"
#include "materials/admin/CanDeleteObject.h"
#include "materials/admin/DataDoctor.h"
#include "materials/admin/DeleteObjectForm.h"
#include "materials/admin/MaterialAbilityManager.h"
#include "materials/admin/UpdateDataBase.h"
#include "materials/admin/UpdateDataBaseForm.h"
#include "materials/catalog/suppliers/AbilityEditor.h"
#include "materials/catalog/sortament/AllowedTypoSizes.h"
#include "materials/catalog/analogs/AnalogsWindow.h"
#include "materials/catalog/classifier/ClassifierEditors.h"
#include "materials/catalog/core/ClipBoardWindow.h"
#include "materials/catalog/copy/CloneObject.h"
#include "materials/catalog/core/DemoCatalog.h"
#include "materials/catalog/wizards/DocumSelect.h"
#include "materials/catalog/wizards/DocumWizard.h"
#include "materials/catalog/core/EditString.h"
#include "materials/catalog/favorites/FavoritesWindow.h"
#include "materials/catalog/wizards/GroupSelect.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/wizards/MaterialSelect.h"
#include "materials/catalog/wizards/MaterialWizard.h"
#include "materials/catalog/glossary/PelvarSelect.h"
#include "materials/catalog/core/ProgramClipboard.h"
#include "materials/catalog/classifier/PrototypeSelect.h"
#include "materials/catalog/searchwindow/SearchWindow.h"
#include "materials/catalog/searchwindow/SelectExternalPropDef.h"
#include "materials/catalog/settings/SetupWindow.h"
#include "materials/catalog/sortament/SortamentConfirm.h"
#include "materials/catalog/sortament/SortamentExAll.h"
#include "materials/catalog/wizards/SortamentExSelect.h"
#include "materials/catalog/sortament/SortamentExWizard.h"
#include "materials/catalog/sortament/SortamentMembers.h"
#include "materials/catalog/sortament/SortamentPropDefs.h"
#include "materials/catalog/sortament/SortamentTypoSizes.h"
#include "materials/catalog/sortament/SortamentWizard.h"
#include "materials/catalog/suppliers/SuppliersWindow.h"
#include "materials/catalog/wizards/SupplierWizard.h"
#include "materials/catalog/wizards/WizardUtils.h"
#include "materials/forms/CommonUtils.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/forms/WizardForm.h"
#include "materials/foundation/MessageService.h"
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/space/CatalogMapping.h"
#include "materials/space/CoreObject.h"
#include "materials/space/ObjectSpace.h"
#include "materials/modules/material/CoatingLogic.h"
#include "materials/modules/material/CoatingModule.h"
#include "materials/modules/codification/CodeAssignment.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/CodificationDialogs.h"
#include "materials/modules/codification/CodificationEditors.h"
#include "materials/modules/codification/CodificationGroupWizard.h"
#include "materials/modules/codification/CodificationSetup.h"
#include "materials/modules/codification/Codifier.h"
#include "materials/modules/material/Composites.h"
#include "materials/modules/material/GlueLogic.h"
#include "materials/modules/material/GlueModule.h"
#include "materials/modules/material/PairPropertiesLogic.h"
#include "materials/modules/material/PairProperties.h"
#include "materials/modules/codification/TableCodes.h"
#include "materials/modules/codification/TypoSizeCodes.h"
#include "materials/services/LongUpdates.h"
#include "materials/services/widgets/LongUpdatesWindow.h"
#include "materials/properties/DesignationBuilderWindow.h"
#include "materials/properties/DesignationPatternEditor.h"
#include "materials/properties/HtmlReport.h"
#include "materials/propdefs/EnumItemEditor.h"
#include "materials/propdefs/FieldDefEditor.h"
#include "materials/propdefs/MEntitySelect.h"
#include "materials/propdefs/PropDefLinks.h"
#include "materials/propdefs/PropDefManager.h"
#include "materials/propdefs/PropDefWizard.h"
#include "materials/propvalues/ContextWindows.h"
#include "materials/propvalues/InheritedPropValueInfo.h"
#include "materials/propvalues/MeasurementSelect.h"
#include "materials/propvalues/OrderingProperties.h"
#include "materials/propvalues/PropDefFilters.h"
#include "materials/propvalues/PropValueDialog.h"
#include "materials/propvalues/PropValueEditors.h"
#include "platform/qttexts/QtTexts.h"
#include "platform/testing/CaseName.h"
#include "platform/testing/ControlsShown.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QSize>
#include <QSqlDatabase>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <typeinfo>

namespace materials::apptest {
namespace {

// The screen of the tests: the offscreen platform's own is 800 x 600, smaller than any desktop the program is
// used on; the X servers of the desktop tests are 1280 x 1024, and so is this one; the small screen is 1024 x 768.
// Each case runs in a process of its own: the first case's screen is the process's.
void EnsureApplication(QSize screen) {
    // Qt allows one application object in a process, so a later call keeps the one that exists,
    // whatever screen it asks for.
    if (QCoreApplication::instance()) return;
    // Static, so that the folder and the screen description in it are still there when the
    // platform plugin reads the file, and are removed only when the process ends.
    static QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    // The two markers take the width and the height, so the large screen is written as 1280 and
    // 1024. Logical and base resolution are equal and the pixel ratio is 1, which leaves the sizes
    // unscaled: one unit of a widget's size is one pixel of this screen.
    if (file.open(QIODevice::WriteOnly))
        file.write(QStringLiteral(R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": %1, "height": %2,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
    // Closing flushes the text to disk before the application is constructed and the plugin opens
    // the file by its name.
    file.close();
    // The platform is chosen while QApplication is constructed, so the variable has to be changed
    // before that. Only a plain "offscreen" is extended; under another platform, such as an X
    // server, the real screen is used and the written file is ignored.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    // QApplication keeps a reference to argc and the pointer argv, so both must live as long as
    // the application; local variables would be gone when this function returns.
    static int argc = 1;
    static char name[] = "materials_window_tests";
    static char* argv[] = {name, nullptr};
    // The object is left to the end of the process and not deleted, since later cases in the same
    // process would find it through instance().
    new QApplication(argc, argv);
    // Qt's own texts (the buttons of its dialogs) in Russian, read-only fields showing their start and the
    // long-operation window, as the program installs them.
    qttexts::InstallQtRussianTexts();
    // Needs the application made above, which is passed to it.
    KeepReadOnlyFieldsAtTheirStart(*QCoreApplication::instance());
    InstallLongUpdatesWindow();
}

// The window's C++ class without its namespace (the classes without a meta-object of their own give their base's
// name to Qt).
QString ClassOf(const QObject& object) {
    // typeid of a reference to a polymorphic object gives the class it was constructed as, which
    // is more exact than Qt's className() for a class without Q_OBJECT. The demangled text is
    // allocated with malloc and belongs to the caller, hence free(); on failure it is null, which
    // free() accepts, and the raw name is used.
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    QString text = QString::fromLatin1(status == 0 ? name : typeid(object).name());
    std::free(name);
    // For "materials::TfrmSearch" the last colon is at index 10, so the text from 11 on,
    // "TfrmSearch", remains. Without a colon lastIndexOf gives -1 and the whole text is kept from
    // index 0.
    return text.mid(text.lastIndexOf(QLatin1Char(':')) + 1);
}

// Handling one round of events can post more, as a show is followed by layout requests, so a
// single pass could leave a window measured before its controls have reached their final places.
void ProcessEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Declared ahead because the two types need each other: a case's function takes the fixture, and
// the fixture is parameterised on the case.
class WindowSizesTest;
// One row of the table: the name becomes part of the test's name, so it must be unique among the
// rows and made of letters, digits or underscores. The function opens the windows and reaches the
// catalog through the fixture it is given.
struct WindowCase {
    const char* name;
    std::function<void(WindowSizesTest&)> open;
};

// The demo catalog in a catalog file of the test's own under the catalog's main window; every dialog run modally
// is looked at and closed, every message box answered with its default answer.
class WindowSizesTest : public ::testing::TestWithParam<WindowCase> {
public:
    // Shows the window at the size it opens with and notes each control not shown whole, on each of its tabs.
    void Check(QWidget& window) {
        // Layouts settle only once the window is shown and its events are handled, so measuring
        // comes after both. The window is left open; closing it is the caller's business.
        window.show();
        ProcessEvents();
        const QString name = ClassOf(window);
        // This counts every look, while the list of classes holds each name once: a wizard looked
        // at on four steps adds four here and one name there.
        ++checked;
        if (!seen.contains(name)) seen << name;
        QStringList found = suite::testing::ControlsNotShown(window);
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            // A tab widget that would not be visible with the window shown, for example one on a
            // page that is not current, has no layout worth measuring and is passed over.
            if (!tabs->isVisibleTo(&window)) continue;
            const int current = tabs->currentIndex();
            // A page gets its real geometry when it becomes current, so each one is selected and
            // its events handled before the whole window is measured again.
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                ProcessEvents();
                found << suite::testing::ControlsNotShown(window);
            }
            // The tab the window opened with is put back, so a wizard or dialog that continues
            // after the look finds the state it had before.
            tabs->setCurrentIndex(current);
        }
        // The frame is compared, title bar and borders included, with the area left free by
        // panels. A frame 1100 wide passes on the screen 1280 wide and is reported on the one 1024
        // wide. The message gives the size without the frame, so it can read slightly smaller than
        // the limit.
        const QRect screen = window.screen()->availableGeometry();
        if (window.frameGeometry().width() > screen.width() || window.frameGeometry().height() > screen.height())
            found << QStringLiteral("the window (%1x%2) is larger than the screen").arg(window.width()).arg(window.height());
        // Controls outside the tabs are measured once for the window and again for each page, so
        // one cut button would otherwise be reported several times.
        found.removeDuplicates();
        // Faults are gathered with the class in front, not asserted on the spot, so a case that
        // opens several windows reports all their faults together.
        for (const QString& fault : found) faults << name + QStringLiteral(": ") + fault;
    }

    // Each window shown besides the main window (a window the program shows by itself, not modally).
    void CheckShownWindows() {
        // Qt's list of top-level widgets holds hidden ones as well, so visibility is asked. The
        // main window is left out because it has a case of its own.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != main.get()) Check(*window);
    }

    // This accessor and the ones below it dereference objects made in SetUp, so they may be used
    // only from a running case.
    TCatalogSpace& Space() { return main->Space(); }
    om::System& System() { return *objectSpace->GetSystem(); }
    TObjectSpace& ObjectSpace() { return *objectSpace; }
    TfrmClient& Main() { return *main; }
    // The first object of the class in the catalog (nullptr when none).
    om::Object* First(const QString& cls) {
        // Objects marked deleted can still be among the instances, so they are skipped. Callers
        // that dereference the result or hand it on rely on the demo catalog holding at least one
        // object of the class.
        for (om::Object* o : System().allInstances(*System().typeSystem().classInfo(cls)))
            if (!o->isDeleted()) return o;
        return nullptr;
    }
    // Works for classes with a "name" attribute; the classifier's leaf and value are created
    // directly instead, being filled through other attributes.
    om::Object* Make(const QString& cls, const QString& name) {
        om::Object* o = System().create(cls.toStdU16String());
        o->set(u"name", name);
        return o;
    }

    // Opens the case's windows and expects each shown whole.
    void OpenAndCheck(const WindowCase& c) {
        // Dialogs reach Check through the modal runner installed by the fixture, while windows
        // that are not modal are passed to it by the case itself.
        c.open(*this);
        // An entry routine can return early without opening anything. No faults would be found
        // then and the case would pass, so at least one look is required.
        EXPECT_GT(checked, 0) << "no window was opened";
        // Goes into the test report as a property, which shows for each case the window classes it
        // covered.
        RecordProperty("windows", seen.join(QLatin1Char(' ')).toStdString());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }

    // Public because a case may add a finding of its own, as the walk over the sortament materials
    // does for a cut designation.
    QStringList faults;
    QStringList seen;  // the classes of the windows looked at
    int checked = 0;

protected:
    // Asked from SetUp and not from the constructor, where a virtual call would not yet reach the
    // override of the small-screen fixture.
    virtual QSize Screen() const { return {1280, 1024}; }
    // The order is fixed by what each step needs: the application before any widget, the schema in
    // the file before the object space connects to it, the connected space before the main window,
    // and the main window before the demo data, which is loaded through its catalog space.
    void SetUp() override {
        EnsureApplication(Screen());
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("catalog.db"));
        {
            // The handle lives in a block of its own: removeDatabase must not be called while a
            // QSqlDatabase object for that connection still exists, or Qt warns that the
            // connection is in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("window-sizes"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            CreateCatalogSchema(db, TCatalogMapping(BusinessTypeSystem()));
            db.close();
        }
        // The connection name is free again after this, so the next case in the same process can
        // add it anew.
        QSqlDatabase::removeDatabase(QStringLiteral("window-sizes"));
        GetCoreObject().SetAutomation(false);
        objectSpace = std::make_unique<TObjectSpace>();
        objectSpace->SetConnection(ReadConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path));
        // A fixed account name makes the catalog's user independent of who runs the tests and on
        // which machine.
        objectSpace->UserAccountName = [] { return QStringLiteral("host\\tester"); };
        ASSERT_TRUE(objectSpace->Connect()) << GetCoreObject().ErrorText().toStdString();
        // The raw pointer is taken over here and the window is destroyed in TearDown, before the
        // object space it was made on.
        main.reset(CreateCatalogMainWindow(objectSpace.get()));
        LoadDemoCatalog(main->Space());
        RegisterDemoClassifier(System());
    }
    // Google Test calls this even when SetUp stopped at a failed assertion; the pointers may then
    // still be null, and resetting them does nothing. The runner goes first, so no dialog is
    // handled while the windows are taken down.
    void TearDown() override {
        runner.reset();
        main.reset();
        // The clipboard and the form manager are reached through global functions and outlive the
        // case. They are cleared while the system still exists, so that they keep nothing of this
        // case's catalog for the next one.
        GetClipBoard().SetSystem(nullptr);
        GetFormManager().Reset();
        objectSpace.reset();
    }

    // Declared first and so destroyed last: the folder with the catalog file is removed after
    // everything declared below it is gone.
    QTemporaryDir dir;
    // The service has to precede the scope that is built over it, since members are constructed in
    // this order and destroyed in the reverse one.
    TScriptedMessageService boxes;
    TMessageServiceScope boxScope{boxes};
    std::unique_ptr<TObjectSpace> objectSpace;
    std::unique_ptr<TfrmClient> main;
    // A wizard is walked step by step (a name typed where its step wants one), then cancelled; any other dialog is
    // looked at and closed.
    std::unique_ptr<TModalRunnerScope> runner = std::make_unique<TModalRunnerScope>([this](QDialog& dialog) {
        // Wizards share one form class, so the cast alone tells a dialog with steps from one that
        // is looked at once.
        if (auto* form = dynamic_cast<TlxWizardForm*>(&dialog)) {
            form->ShowAndStart();
            // A step remembers in SavedParent the widget it was taken from. The class of that
            // widget's window is noted as seen, so the report names the windows whose panels the
            // wizard shows. They are not shown or counted by themselves, and a step without a
            // saved parent is skipped.
            if (TlxCustomWizard* wizard = form->Logic().Wizard())
                for (int i = 0; i < wizard->Steps.Count(); ++i)
                    if (QWidget* host = wizard->Steps.Item(i)->SavedParent; host && !seen.contains(ClassOf(*host->window())))
                        seen << ClassOf(*host->window());
            // The limit of 12 ends the walk even if a wizard keeps moving between its steps
            // without reaching the last one.
            for (int step = 0; step < 12 && !form->Logic().Closed(); ++step) {
                Check(*form);
                // Done after the look, so the step is measured as it opens. Only an empty field
                // that is visible and enabled is filled; a name already given, as when an existing
                // object is edited, stays.
                for (QLineEdit* edit : form->findChildren<QLineEdit*>(QStringLiteral("edName")))
                    if (edit->isVisible() && edit->isEnabled() && edit->text().isEmpty())
                        edit->setText(QStringLiteral("Проверка размеров окна"));
                TlxCustomWizard* wizard = form->Logic().Wizard();
                const int before = wizard ? wizard->Steps.CurrentIndex() : -1;
                // On the last step there is no going on, because that would finish the wizard and
                // carry out its work. With four steps the looks are at indexes 0 to 3, and the
                // walk ends at 3.
                if (!wizard || before >= wizard->Steps.Count() - 1) break;
                form->Logic().ActionNext();
                // An index that has not moved means the step did not let the wizard go on, for
                // instance because it wants input, and another round would only repeat the same
                // look. Closed() is asked first, so the index is read only while the wizard is
                // open.
                if (form->Logic().Closed() || wizard->Steps.CurrentIndex() == before) break;
            }
            // A wizard left open is aborted, so it ends as cancelled and not as completed.
            if (!form->Logic().Closed() && form->Logic().Wizard()) form->Logic().Wizard()->Abort();
            // The caller gets the same result as from a user who cancels, and the routine that
            // opened the dialog returns to the case.
            return int(QDialog::Rejected);
        }
        // The look comes before reject(), which hides the dialog.
        Check(dialog);
        dialog.reject();
        return int(QDialog::Rejected);
    });
};

// A window the case makes itself (a window that is not modal).
template <typename Window, typename... Args>
void Shown(WindowSizesTest& t, Args&&... args) {
    // The window lives only for this call. Arguments are forwarded, so a logic object or a catalog
    // space reaches the constructor as a reference to the caller's own object, which must outlive
    // the window; the cases therefore declare it before calling.
    Window window(std::forward<Args>(args)...);
    t.Check(window);
}

TEST_P(WindowSizesTest, EveryControlIsShownWholeAtTheDefaultSize) {
    OpenAndCheck(GetParam());
}

// The same on a screen of 1024 x 768.
class SmallScreenWindowSizesTest : public WindowSizesTest {
protected:
    // Taken up by SetUp when the application is made, so it has an effect only in a process where
    // no application exists yet.
    QSize Screen() const override { return {1024, 768}; }
};

// Google Test ties a TEST_P to the fixture it names, and a derived fixture does not inherit the
// tests of its base, so the body is repeated to run the same table here.
TEST_P(SmallScreenWindowSizesTest, EveryControlIsShownWholeAtTheDefaultSize) {
    OpenAndCheck(GetParam());
}

// These short helpers fetch the first object of a class each time they are called. They return
// null if the catalog has none, so the demo data must keep one of each for the cases that use
// them.
om::Object* Pair(WindowSizesTest& t) { return t.First(QStringLiteral("SortamentMaterial")); }
om::Object* Material(WindowSizesTest& t) { return t.First(QStringLiteral("Material")); }
om::Object* Sortament(WindowSizesTest& t) { return t.First(QStringLiteral("Sortament")); }
om::Object* Instance(WindowSizesTest& t) { return t.First(QStringLiteral("SortamentEx")); }
om::Object* PropDef(WindowSizesTest& t) { return t.First(QStringLiteral("PropDef")); }
TCatalogSpace& S(WindowSizesTest& t) { return t.Space(); }
// A group and a leaf of the external classifier with a value of a text property, as the classifier's tab reads them.
om::Object* ClassifierNode(WindowSizesTest& t) {
    om::Object* node = t.Make(QStringLiteral("ClassificationNode"), QStringLiteral("Материалы"));
    return node;
}
// Builds a leaf tied to a material as its prototype, a definition of an external property, and a
// value joining the two. The value is returned because both ends can be reached from it: cases
// that need the leaf read it back through classificationLeaf.
om::Object* ClassifierValue(WindowSizesTest& t) {
    om::Object* leaf = t.System().create(u"ClassificationLeaf");
    leaf->set(u"designation", QStringLiteral("Сталь 20"));
    leaf->set(u"code", QStringLiteral("M1050-20"));
    leaf->set(u"extClassID", QStringLiteral("MATERIAL"));
    leaf->set(u"protoType", Material(t));
    om::Object* definition = t.Make(QStringLiteral("ExternalPropDef"), QStringLiteral("Примечание"));
    definition->set(u"propType", qint32(2));
    om::Object* value = t.System().create(u"ExternalProp");
    value->set(u"externalPropDef", definition);
    value->set(u"value", QStringLiteral("Конструкционная"));
    value->set(u"classificationLeaf", leaf);
    return value;
}

// A property definition of the type (0 number, 1 list, 2 text, 3 yes/no, 4 set of list items, 5 colour) with items
// for the list types, in the catalog's first group of definitions.
TPropDef* TypedPropDef(WindowSizesTest& t, int type) {
    // The type is part of the name, so the definition for type 4 is called "Свойство 4" and can be
    // recognised in a picture or a fault.
    auto* def = ModelCast<TPropDef>(t.Make(QStringLiteral("PropDef"), QStringLiteral("Свойство %1").arg(type)));
    def->setPropType(type);
    def->set(u"partOf", t.First(QStringLiteral("PropDefGroup")));
    // A number is given a measured quantity, so the dialog has something to offer units for.
    if (type == 0) def->set(u"MEntityReference", om::Value(QStringLiteral("LENGTH")));
    // The list types are empty without items. Three are made, of different lengths, so the longest
    // one shows whether the list is wide enough.
    if (type == 1 || type == 4)
        for (const char* item : {"Круг", "Лист", "Уголок равнополочный"}) {
            auto* entry = t.System().create<TPropDefEnumItem>();
            entry->setPropDef(def);
            entry->setItemValue(QString::fromUtf8(item));
        }
    return def;
}

// The value dialog of a new value of a material with the definition of the type chosen in it.
void ValueDialog(WindowSizesTest& t, int type) {
    // Declared before the window that works on it, so it is destroyed after the window.
    TPropValueEditorLogic logic(S(t), pvmNew, pvfAll);
    logic.SetHolder(Material(t));
    TfrmPropValueEditor window(logic, -1, QString());
    window.show();
    ProcessEvents();
    // The definition is set while the dialog is already open, as when a user picks it, so the look
    // takes in the editor put in for that type. The events it causes are handled at the start of
    // the check.
    logic.SetPropDef(TypedPropDef(t, type));
    t.Check(window);
}

// Both suites at the end run this table, so a row added here is tested on both screens. Entry
// routines that run a dialog modally return at once with a cancel, because the runner answers for
// the user; their results are therefore not used. Arguments filled by a routine are local
// variables dropped with the case.
const WindowCase kWindows[] = {
    // The catalog's main window and the windows it opens beside itself.
    {"MainWindow", [](WindowSizesTest& t) { t.Check(t.Main()); }},
    // At each sortament material of the demo catalog: the designations its instances draw and the sizes with their
    // units fit the "Сортамент" and "Размеры" pane (at the window's size: the pane takes room from the typo-sizes).
    {"MainWindowAtEachSortamentMaterial",
     [](WindowSizesTest& t) {
         // Remembers the sortament materials already visited, so that of the many instances one is
         // shown for each of them.
         std::set<om::Object*> pairs;
         t.Main().show();
         // Every instance, the forbidden ones too.
         t.Main().Logic().Action(QStringLiteral("ActionAbilityOnly"))->setChecked(false);
         ProcessEvents();
         for (om::Object* instance : S(t).EvaluateList(QStringLiteral("SortamentEx.allInstances"), nullptr)) {
             // insert() reports false in its second member when the material is already in the
             // set, and the instance is then skipped.
             if (!pairs.insert(LinkOf(instance, u"sortamentMaterial")).second) continue;
             // Navigation needs the location text of the instance. A failed assertion leaves only
             // this lambda, so the remaining instances are not visited but the checks after the
             // case still run.
             ASSERT_TRUE(t.Main().Logic().Navigate(nullptr, TextOf(instance, u"simpleLocation")))
                 << TextOf(instance, u"name").toStdString();
             ProcessEvents();
             QTableView* grid = t.Main().InstanceGrid();
             // QTableView narrows the access of sizeHintForColumn to protected while the base
             // class has it public, hence the call through the base.
             const int needed = static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(1);
             // With 180 pixels needed and a column of 150 the fault reads "150 of 180 px". A
             // visible horizontal scroll bar counts too, since part of the table is then out of
             // sight even if this column is wide enough.
             if (grid->columnWidth(1) < needed || grid->horizontalScrollBar()->isVisible())
                 t.faults << QStringLiteral("%1: its designation cut (%2 of %3 px)")
                                 .arg(TextOf(instance, u"name"))
                                 .arg(grid->columnWidth(1))
                                 .arg(needed);
             // The pane's two tabs, each whole.
             t.Check(*t.Main().SortamentExPages());
         }
         // At least four different materials must have been visited; otherwise an empty or short
         // list would let the case pass without having tried much.
         EXPECT_GT(pairs.size(), 3u);
     }},
    {"SearchWindow", [](WindowSizesTest& t) { Shown<TfrmSearch>(t, S(t)); }},
    {"SearchConditionEditor",
     [](WindowSizesTest& t) {
         // The search window is made only to give the editor a condition and a parent. It is not
         // shown; the look is at the editor.
         TfrmSearch search(S(t));
         EditSearchCondition(S(t), *search.Logic().NewCondition(-1), 0, &search);
     }},
    {"SearchContext", [](WindowSizesTest& t) { Shown<TfrmSearchContext>(t, S(t)); }},
    {"Favorites",
     [](WindowSizesTest& t) {
         TfrmSelected window;
         // The window is made without a catalog, so it is given the system before it is shown.
         window.SetSystem(&t.System());
         t.Check(window);
     }},
    {"SelectFromFavorites", [](WindowSizesTest& t) { SelectFromFavorites(t.System()); }},
    {"FavoritesFolder",
     [](WindowSizesTest&) {
         QString name;
         bool root = false;
         EditSelFolder(0, true, name, root);
     }},
    {"LoadSelection",
     [](WindowSizesTest&) {
         QString folder;
         AskLoadSelectionMode(folder);
     }},
    {"Analogs", [](WindowSizesTest& t) { ShowObjectAnalogs(S(t), Material(t), nullptr, true, {}); }},
    {"Suppliers", [](WindowSizesTest& t) { Shown<TfrmSuppliers>(t, S(t)); }},
    {"ProgramClipboard", [](WindowSizesTest& t) { Shown<TfrmClipBoard>(t, GetClipBoard()); }},
    {"CopyObject", [](WindowSizesTest& t) { CloneObject(S(t), Material(t), nullptr); }},
    {"Setup", [](WindowSizesTest& t) { ExecuteSetup(S(t), &t.ObjectSpace(), true); }},
    {"SetupTool", [](WindowSizesTest& t) { EditExternalTool(S(t), nullptr); }},
    {"AbilityEditor", [](WindowSizesTest& t) { ExecuteAbilityEditor(S(t), 0, Material(t)); }},
    {"PrefixSuffix",
     [](WindowSizesTest&) {
         QString text = QStringLiteral("d");
         EditPrefixSuffix(QStringLiteral("Префикс для \"Диаметр\""), 0, text, 50);
     }},
    {"PelvarSelect",
     [](WindowSizesTest&) {
         TCardInfoList cards;
         ExecutePelvarSelect(QStringLiteral("ГОСТ 8509-93"), cards);
     }},
    {"ObjectReport", [](WindowSizesTest& t) { ShowObjectHtmlReport(Material(t)); }},
    {"InheritedValue", [](WindowSizesTest& t) { ShowInheritedPropValueInfo(Material(t)); }},
    // Selection windows.
    {"MaterialSelect",
     [](WindowSizesTest& t) {
         TMaterialSelectSettings settings;
         InitMaterialSelectSettings(settings, {});
         // Set after the initialising call, so that they hold whatever that call wrote into the
         // settings.
         settings.ShowNewObjects = true;
         settings.ShowDocument = true;
         SelectMaterials(S(t), settings);
     }},
    {"GroupSelect",
     [](WindowSizesTest& t) {
         SelectGroup(S(t), nullptr, QStringLiteral("Выбор группы"), 0, nullptr, {}, QStringLiteral("MaterialGroup"));
     }},
    {"DocumSelect",
     [](WindowSizesTest& t) { SelectDocument(S(t), nullptr, QStringLiteral("GOST_Mat"), QStringLiteral("Выбор документа")); }},
    {"SupplierSelect", [](WindowSizesTest& t) { ExecuteSupplierSelect(S(t), nullptr); }},
    {"SortamentExSelect", [](WindowSizesTest& t) { ExecuteSortamentExSelect(S(t), {}); }},
    {"SelectSortamentEx", [](WindowSizesTest& t) { ExecuteSelectSortamentEx(S(t), Pair(t), true, Instance(t)); }},
    {"SortamentPropDefSelect", [](WindowSizesTest& t) { SelectSortamentPropDefs(S(t), nullptr, {}); }},
    {"ShapeSelect", [](WindowSizesTest& t) { Shown<TfrmSortamentMemberSelect>(t, S(t), true); }},
    {"ExternalPropDefSelect", [](WindowSizesTest& t) { SelectExternalPropDef(S(t)); }},
    {"LegacySelectPrototype",
     [](WindowSizesTest& t) {
         // The reference is taken from a pointer that is not null, because the helper has just set
         // the leaf on the value it returns.
         ExecuteLegacySelectPrototype(S(t), *ClassifierValue(t)->get(u"classificationLeaf").toObject());
     }},
    // Wizards, each walked through its steps.
    {"GroupWizard",
     [](WindowSizesTest& t) {
         ExecuteGroupWizard(S(t), 0, QStringLiteral("MaterialGroup"), false, nullptr,
                            t.First(QStringLiteral("MaterialGroup")), nullptr);
     }},
    {"MaterialWizard",
     [](WindowSizesTest& t) { ExecuteMaterialWizard(S(t), 0, nullptr, false, t.First(QStringLiteral("MaterialGroup"))); }},
    {"MaterialWizardUpdate", [](WindowSizesTest& t) { ExecuteMaterialWizard(S(t), 1, Material(t), false, nullptr); }},
    {"SortamentWizard",
     [](WindowSizesTest& t) { ExecuteSortamentWizard(S(t), 0, nullptr, t.First(QStringLiteral("SortamentGroup"))); }},
    {"SortamentWizardUpdate", [](WindowSizesTest& t) { ExecuteSortamentWizard(S(t), 1, Sortament(t), nullptr); }},
    {"SortamentExWizard", [](WindowSizesTest& t) { ExecuteSortamentExWizard(S(t), 1, Instance(t), nullptr); }},
    {"NewSortamentExWizard",
     [](WindowSizesTest& t) { ExecuteNewSortamentExWizard(S(t), Pair(t), t.First(QStringLiteral("TypoSizeValue"))); }},
    {"ShapeWizard",
     [](WindowSizesTest& t) { ExecuteSortamentMemberWizard(S(t), 0, nullptr, false, t.First(QStringLiteral("ShapeGroup"))); }},
    {"SupplierWizard",
     [](WindowSizesTest& t) {
         // A group is made when the demo catalog has none, so the wizard gets a group to put the
         // new supplier in.
         om::Object* group = t.First(QStringLiteral("SupplierGroup"));
         if (!group) group = t.Make(QStringLiteral("SupplierGroup"), QStringLiteral("Заводы"));
         ExecuteSupplierWizard(S(t), 0, nullptr, false, group);
     }},
    {"DocumWizard",
     [](WindowSizesTest& t) { ExecuteDocumWizard(S(t), 0, nullptr, false, t.First(QStringLiteral("GostGroup"))); }},
    {"PropDefWizard",
     [](WindowSizesTest& t) { ExecutePropDefWizard(S(t), 0, nullptr, false, {}, t.First(QStringLiteral("PropDefGroup"))); }},
    {"ContextWizard", [](WindowSizesTest& t) { ExecuteContextWizard(S(t), 0, nullptr, nullptr, false); }},
    {"CoatingWizard", [](WindowSizesTest& t) { ExecuteCoatingWizard(S(t), 0, nullptr, false, nullptr); }},
    {"CodificationGroupWizard", [](WindowSizesTest& t) { ExecuteCodificationGroupEditor(S(t), 0, nullptr, nullptr); }},
    {"CodificationTemplateEditor", [](WindowSizesTest& t) { ExecuteCodificationTemplateEditor(S(t), 0, nullptr); }},
    {"CodificationAttributeEditor", [](WindowSizesTest& t) { ExecuteCodificationAttributeEditor(S(t), 0, nullptr); }},
    {"CodificationTableEditor", [](WindowSizesTest& t) { ExecuteCodificationTableEditor(S(t), 0, nullptr); }},
    {"CodificationValueInput",
     [](WindowSizesTest&) {
         QString text;
         ShowValueInputDialog(0, QStringLiteral("Значение"), text, true, {});
     }},
    // Sortament editors.
    {"SortamentTypoSizes", [](WindowSizesTest& t) { ExecuteSortamentTypoSizes(S(t), Sortament(t), nullptr); }},
    {"TypoSizeEditor",
     [](WindowSizesTest& t) { ExecuteTypoSizeEditor(S(t), 0, nullptr, false, {}, Sortament(t)); }},
    {"SortamentExAll", [](WindowSizesTest& t) { ShowAllSortamentInstances(S(t), true, {}); }},
    {"AllowedTypoSizes", [](WindowSizesTest& t) { EditAllowedTypoSizes(S(t), Pair(t), 1); }},
    {"DefinedSizesOrdering", [](WindowSizesTest& t) { OrderDefinedSizes(S(t), Sortament(t)); }},
    {"ShapeChange",
     [](WindowSizesTest& t) {
         // Takes the instances by their database ids, unlike the case of the shape's dependents
         // below, which passes the objects themselves.
         ConfirmShapeChange(S(t), Sortament(t), t.First(QStringLiteral("Shape")), std::vector<qint64>{Instance(t)->dbId()});
     }},
    {"ShapeDependents",
     [](WindowSizesTest& t) {
         ShowShapeDependents(S(t), t.First(QStringLiteral("Shape")), Sortament(t), {Instance(t)});
     }},
    {"InstanceDeletion", [](WindowSizesTest& t) { ConfirmDeleteSortamentInstances(S(t), {Instance(t)}); }},
    // Classifier editors.
    {"LegacyFilters", [](WindowSizesTest& t) { ExecuteLegacyFilters(S(t)); }},
    {"ClassNodeEditor", [](WindowSizesTest& t) { ShowClassNodeEditor(S(t), *ClassifierNode(t), 1); }},
    {"ClassLeafEditor", [](WindowSizesTest& t) { ShowClassLeafEditor(S(t), *ClassifierValue(t)->get(u"classificationLeaf").toObject(), 1); }},
    {"ExternalPropEditor", [](WindowSizesTest& t) { EditExternalProp(S(t), *ClassifierValue(t)); }},
    // Property definitions and values.
    {"PropDefManager",
     [](WindowSizesTest& t) {
         TPropDefManagerSettings settings;
         SelectPropDef(S(t), settings);
     }},
    {"PropDefLinks", [](WindowSizesTest& t) { ShowPropDefLinks(S(t), PropDef(t), false, 0, {}); }},
    {"EnumItemEditor",
     [](WindowSizesTest& t) {
         om::Object* item = nullptr;
         ExecuteEnumItemEditor(0, PropDef(t), item);
     }},
    {"MeasurementEntitySelect", [](WindowSizesTest& t) { SelectMeasurementEntity(S(t), nullptr); }},
    {"MeasurementUnitSelect", [](WindowSizesTest& t) { SelectMeasurementUnit(S(t), nullptr, nullptr); }},
    {"PropValueEditor",
     [](WindowSizesTest& t) { ExecutePropValueEditor(S(t), pvmNew, nullptr, Material(t), nullptr, {}, pvfAll, {}, -1); }},
    {"OrderingProperties", [](WindowSizesTest& t) { ExecuteOrderingProperties(S(t)); }},
    {"PropDefFilters",
     [](WindowSizesTest& t) {
         QString name;
         ExecutePropDefFilterManager(S(t), name);
     }},
    {"PropDefFilterName",
     [](WindowSizesTest&) {
         QString name;
         ExecuteFilterNameEditor(0, name);
     }},
    {"ContextManager", [](WindowSizesTest& t) { ShowContextManager(S(t), true); }},
    {"ContextSelect", [](WindowSizesTest& t) { SelectContext(S(t), nullptr, true); }},
    {"DesignationPatternEditor",
     [](WindowSizesTest& t) {
         auto* sortament = ModelCast<TSortament>(Sortament(t));
         ExecuteDesignationPatternEditor(0, sortament->designationPattern(), 0, true);
     }},
    // The windows of the value dialog's typed editors, one per type of value.
    {"NumericValue", [](WindowSizesTest& t) { ValueDialog(t, 0); }},
    {"EnumValue", [](WindowSizesTest& t) { ValueDialog(t, 1); }},
    {"TextValue", [](WindowSizesTest& t) { ValueDialog(t, 2); }},
    {"BooleanValue", [](WindowSizesTest& t) { ValueDialog(t, 3); }},
    {"EnumSetValue", [](WindowSizesTest& t) { ValueDialog(t, 4); }},
    {"ColorValue", [](WindowSizesTest& t) { ValueDialog(t, 5); }},
    {"EnumSetEditor",
     [](WindowSizesTest& t) {
         // Opens the editor of a set directly, on a value prepared for it: type 4 with its three
         // items, attached to a material. The case named EnumSetValue covers the same type inside
         // the value dialog.
         TPropDef* set = TypedPropDef(t, 4);
         auto* value = t.System().create<TPropValue>();
         value->setPropDef(set);
         value->set(u"propHavingObject", Material(t));
         ExecuteEnumSetEditor(value, set, nullptr);
     }},
    {"FieldDefEditor",
     [](WindowSizesTest& t) {
         ExecuteFieldDefEditor(0, TEnvironmentList(0), ModelCast<TFieldDef>(t.First(QStringLiteral("FieldDef"))));
     }},
    {"DesignationBuilder",
     [](WindowSizesTest& t) { Shown<TfrmDesignationBuilder>(t, std::vector<om::Object*>{Instance(t)}, nullptr, false); }},
    {"ContextProperties",
     [](WindowSizesTest& t) {
         ShowContextProperties(S(t), true, ModelCast<TContext>(t.Make(QStringLiteral("Context"), QStringLiteral("Сварка"))));
     }},
    {"LongOperation",
     [](WindowSizesTest& t) {
         // This window is shown without a modal run, so the runner never sees it; the case has to
         // look for it among the visible windows. It is looked at twice, as it opens and again on
         // its progress page.
         ShowLongOperation(QStringLiteral("Отказ от изменений"));
         t.CheckShownWindows();
         TfrmLongUpdates* progress = CurrentLongOperation();
         progress->Page = TfrmLongUpdates::tsProgressBar;
         progress->ProgressMax = 10;
         // Brings the window up to date with the page and maximum just assigned, before the second
         // look.
         progress->Repaint();
         t.CheckShownWindows();
         // Hidden at the end, so the window does not remain visible after the case.
         HideLongOperation();
     }},
    // Material modules.
    {"CoatingModule", [](WindowSizesTest& t) { Shown<TfrmMainCoating>(t, S(t)); }},
    {"CoatingManager", [](WindowSizesTest& t) { ShowCoatingManager(S(t), true); }},
    {"CoatingExtAppSetup", [](WindowSizesTest& t) { ShowCoatingExtAppSetup(S(t)); }},
    {"GlueModule", [](WindowSizesTest& t) { Shown<TfrmMainGlue>(t, S(t)); }},
    {"PairPropertiesModule", [](WindowSizesTest& t) { Shown<TfrmMainPairProperties>(t, S(t)); }},
    {"PairPropertiesExtAppSetup", [](WindowSizesTest& t) { ShowExtAppSetup(S(t), true); }},
    {"Composites", [](WindowSizesTest& t) { Shown<TfrmComposites>(t, S(t)); }},
    {"GlueClipboard",
     [](WindowSizesTest& t) {
         // The logic is made first and passed by reference, so it is still alive when the window
         // over it is destroyed.
         TGlueLogic logic(S(t));
         Shown<TfrmClipBoardGlue>(t, logic);
     }},
    {"GlueMembers",
     [](WindowSizesTest& t) {
         // Two materials glued by a third, as the glue module records a gluing.
         auto* assembly = t.System().create<TAssembly>();
         assembly->setExtApp(EnsureGluingExtApp(S(t)));
         const auto materials = t.System().allInstances(*t.System().typeSystem().classInfo(QStringLiteral("Material")));
         TAssemblyMember* glue = nullptr;
         // Takes the first three materials, so the catalog must hold at least that many. Members 0
         // and 1 get status 0 and are the parts joined; member 2 gets status 1 and is kept as the
         // glue the window is opened for.
         for (int i = 0; i < 3; ++i) {
             auto* member = t.System().create<TAssemblyMember>();
             member->setAssembly(assembly);
             member->setRefPHO(ModelCast<TPropHavingObject>(materials[size_t(i)]));
             member->setStatus(i == 2 ? 1 : 0);
             if (i == 2) glue = member;
         }
         Shown<TfrmGlueMembers>(t, S(t), glue, true, false, nullptr);
     }},
    {"GlueSearch",
     [](WindowSizesTest& t) {
         TGlueLogic logic(S(t));
         Shown<TfrmSearchAssembly>(t, logic, Material(t));
     }},
    {"PairPropertiesClipboard",
     [](WindowSizesTest& t) {
         TPairPropertiesLogic logic(S(t));
         Shown<TfrmClipBoardPairProperties>(t, logic);
     }},
    {"SetCoating",
     [](WindowSizesTest& t) {
         // The coating is created by the case, while the list it is assigned from comes from the
         // routine that ensures a default one.
         auto* zinc = ModelCast<TCoating>(t.Make(QStringLiteral("Coating"), QStringLiteral("Цинковое")));
         ExecuteSetCoating(S(t), Material(t), zinc, EnsureDefaultCoatingList(S(t)), nullptr);
     }},
    {"CoatingAssignedObjects",
     [](WindowSizesTest& t) {
         auto* zinc = ModelCast<TCoating>(t.Make(QStringLiteral("Coating"), QStringLiteral("Цинковое")));
         ShowCoatingAssignedObjects(zinc, {Material(t)}, true);
     }},
    {"ComponentEditor",
     [](WindowSizesTest& t) { ExecuteComponentEditor(S(t), false, t.System().create<TCompositePart>(), nullptr); }},
    {"CodificationTableCodes",
     [](WindowSizesTest& t) {
         ShowCodificationTableCodes(S(t), t.Make(QStringLiteral("CodificationTable"), QStringLiteral("Марки")), nullptr, nullptr);
     }},
    {"CodeAssignment", [](WindowSizesTest& t) { ExecuteCodeAssignment(S(t), Material(t), nullptr, QStringLiteral("40Х")); }},
    {"Codifier", [](WindowSizesTest& t) { ExecuteCodifier(S(t), Material(t), {}); }},
    {"CodeClassifier", [](WindowSizesTest& t) { ExecuteCodeClassifier(S(t), true, {}, 0, {}); }},
    {"CodificationSetup", [](WindowSizesTest& t) { ShowCodificationSetup(S(t)); }},
    {"CodificationTemplateSelect", [](WindowSizesTest& t) { SelectCodificationTemplate(S(t), nullptr); }},
    {"CodificationTypoSizes", [](WindowSizesTest& t) { Shown<TfrmCodificationTSV>(t, S(t)); }},
    {"CodificationSortamentSelect", [](WindowSizesTest& t) { SelectSortament(S(t), nullptr); }},
    // Administration.
    {"AdminCategories", [](WindowSizesTest& t) { ExecuteAdmCategories(S(t), true, false, {}); }},
    {"AdminCategoryFilter", [](WindowSizesTest& t) { ExecuteCategoryFilter(S(t)); }},
    {"AdminCategoryAssign",
     [](WindowSizesTest& t) { AssignAdmCategoriesToObject(S(t), Material(t), true); }},
    {"DataDoctor", [](WindowSizesTest& t) { ShowDataDoctor(t.ObjectSpace()); }},
    {"ApplyUpdates", [](WindowSizesTest& t) { Shown<TfrmApplyUpdates>(t, t.System(), nullptr); }},
    {"UpdateDataBase",
     [](WindowSizesTest& t) {
         // Only the window is looked at; the case itself starts no update on this object, which
         // must outlive the window.
         TUpdateDataBase update(t.ObjectSpace(), 0);
         Shown<TfrmUpdateDataBase>(t, update);
     }},
    {"DeleteObjectProgress", [](WindowSizesTest& t) { Shown<TfrmDeleteObject>(t); }},
    {"CanDeleteObject",
     [](WindowSizesTest& t) {
         TCanDeleteObjectLogic logic(Material(t), nullptr, true);
         // Run before the window is made, so the window opens over a logic that has already been
         // built.
         logic.Build();
         Shown<TfrmCanDeleteObjectEx>(t, logic);
     }},
    {"CanDeleteGroup",
     [](WindowSizesTest& t) {
         TCanDeleteGroupLogic logic(t.First(QStringLiteral("MaterialGroup")), true);
         Shown<TfrmCanDeleteGroup>(t, logic);
     }},
    {"MaterialAbilityManager", [](WindowSizesTest& t) { RunMaterialAbilityManager({Material(t)}); }},
};

// The table is defined above in the same file and so is initialised before this registration runs.
// With the row's name at the end, a single window can be picked by a test filter.
INSTANTIATE_TEST_SUITE_P(Windows, WindowSizesTest, ::testing::ValuesIn(kWindows),
                         suite::testing::NameOf<&WindowCase::name>{});
// The same rows under the small-screen fixture, so a window that fits only the larger screen fails
// here and passes above.
INSTANTIATE_TEST_SUITE_P(Windows, SmallScreenWindowSizesTest, ::testing::ValuesIn(kWindows),
                         suite::testing::NameOf<&WindowCase::name>{});

}  // namespace
}  // namespace materials::apptest
