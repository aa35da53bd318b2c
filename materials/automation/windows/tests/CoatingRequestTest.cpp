// "selectcoating" as another program asks it over the session bus, on SQLite and PostgreSQL: a location resolved
// without the dialog (114 when it names nothing), and the coatings module in select mode where the user's choice
// reaches a python3 client, named by the coating's designation; a client's Select at a coating location is made
// in the module too.

#include "materials/automation/tests/AutomationBusFixture.h"
#include "materials/catalog/MainWindow.h"
#include "materials/catalog/MainWindowLogic.h"
#include "materials/forms/FormManager.h"
#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/model/ModelHelpers.h"
#include "materials/model/SavedObject.h"
#include "materials/space/CoreObject.h"
#include "materials/modules/material/CoatingModule.h"
#include "materials/properties/DesignationPatterns.h"
#include "platform/testing/RequiredTool.h"
#include "platform/testing/Waiting.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <map>

namespace materials::automationtest {
namespace {

namespace bo = outside::bosimple;

class CoatingRequestTest : public AutomationBusFixture {
protected:
    void SetUp() override {
        AutomationBusFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        om::System& s = System();
        steels = Group(QStringLiteral("Стали"));
        steel = Material(QStringLiteral("Сталь 20"), steels);
        auto* kinds = s.create<TCoatingGroup>();
        kinds->setName(QStringLiteral("Металлические"));
        zinc = s.create<TCoating>();
        zinc->setName(QStringLiteral("Цинковое"));
        zinc->setPartOf(kinds);
        auto* thickness = s.create<TPropDef>();
        thickness->setName(QStringLiteral("Толщина"));
        thickness->setPropType(2);
        TDesignationPattern* pattern = zinc->designationPattern();
        for (om::Object* old : std::vector<om::Object*>(pattern->list(u"fieldDef").items())) old->deleteObject();
        auto* field = s.create<TFieldDef>();
        field->setDesignationPattern(pattern);
        field->setFieldType(1);
        field->setPropDef(thickness);
        ApplyPatternControl(pattern, {{field}, {}, {}, {}});
        space_ = std::make_unique<TCatalogSpace>(s, &space->Evaluator()->model());
        space_->SetUndoManager(space->UndoManager());
        list = EnsureDefaultCoatingList(*space_);
        TAssembly* assembly = FindOrCreateExtAppAssembly(EnsureCoatingExtApp(*space_), steel, zinc, true);
        for (int n : {3, 5}) {
            auto* member = s.create<TAssemblyMember>();
            member->setAssembly(assembly);
            for (TPropDefEnumItem* item : list->items())
                if (item->itemValue() == QStringLiteral("УЭ%1").arg(n)) member->setEnumItem(item);
            auto* value = s.create<TPropValue>();
            value->setPropHavingObject(member);
            value->setPropDef(thickness);
            value->setFormatType(4);
            value->setTextValue(QStringLiteral("Ц%1.хр").arg(n * 3));
            (n == 3 ? third : fifth) = member;
        }
        Save();
    }
    void TearDown() override {
        // A window a test left open (its runner does not hide it) goes with the space it was made for.
        space_.reset();
        AutomationBusFixture::TearDown();
    }

    std::unique_ptr<TCatalogSpace> space_;
    TMaterialGroup* steels = nullptr;
    TMaterial* steel = nullptr;
    TCoating* zinc = nullptr;
    TPropDef* list = nullptr;
    TAssemblyMember* third = nullptr;
    TAssemblyMember* fifth = nullptr;
};

TEST_P(CoatingRequestTest, WithoutTheDialogTheLocationIsResolvedOr114) {
    const QString location = CoatingMemberLocation(fifth);
    ASSERT_FALSE(location.isEmpty());
    QString message;
    ASSERT_EQ(Request(QStringLiteral("selectcoating"), {Text("Location", location), {"ShowDialog", false}, {"Client", 0}}, &message), 0)
        << message.toStdString();
    ASSERT_GE(query->Response()->Count(), 1);
    // The member's answer (a coating assignment), with its coating among its objects.
    EXPECT_EQ(query->Response()->Object(0)->ClassID(), u"CoatingEx"_qs);
    EXPECT_EQ(query->Response()->Object(0)->Name(), u"Ц15.хр"_qs) << "named by its designation";

    for (const QString& bad : {QString(), QStringLiteral("18;Material:VNOSUCH;Coating:VNONE"), QStringLiteral("Mabc:1")}) {
        EXPECT_EQ(Request(QStringLiteral("selectcoating"), {Text("Location", bad), {"ShowDialog", false}, {"Client", 0}}, &message), 114)
            << bad.toStdString();
        EXPECT_EQ(message, u"Объект не найден"_qs);
    }
}

TEST_P(CoatingRequestTest, APythonClientReceivesTheMemberTheUserChooses) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    bool choose = true;
    bool selectShown = false;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* window = qobject_cast<TfrmMainCoating*>(&dialog);
        if (!window) return int(QDialog::Rejected);
        dialog.show();
        QCoreApplication::processEvents();
        TCoatingLogic& logic = window->Logic();
        selectShown = logic.Action(QStringLiteral("ActionSelect"))->isVisible();
        if (!choose) return int(QDialog::Rejected);
        // The location put the window on the material and the coating; the user picks the row of "УЭ3".
        for (int row = 0; row < logic.Items().rowCount(); ++row)
            if (logic.Items().MemberAt(row) == third) logic.SetFocusedRow(row);
        logic.Action(QStringLiteral("ActionSelect"))->trigger();
        return dialog.result();
    });
    const QString path = NewProvider();
    const QString location = CoatingMemberLocation(fifth);
    const QString script = PythonClient() + QStringLiteral(
        "code, message, objects, answer, request = provider.ExecuteQuery('selectcoating', "
        "dbus.Array([(-1, 'Location', sys.argv[3]), (-1, 'Client', dbus.Int32(0))], signature='(isv)'), timeout=120)\n"
        "print(int(code), len(objects) > 0, ' '.join(str(o[1]) + ':' + str(o[3]) for o in objects[:1]))\n");
    int code = -1;
    QString out = RunTool(pythonTool, {"-c", script, dest, path, location}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), u"0 True CoatingEx:Ц9.хр"_qs);
    EXPECT_TRUE(selectShown) << "opened for a choice";

    choose = false;
    out = RunTool(pythonTool, {"-c", script, dest, path, location}, &code);
    EXPECT_EQ(out.trimmed(), u"0 False"_qs) << "a cancelled choice answers nothing and no error";
}

// A client's Select at a coating assignment's location: the main window opens the coatings module at it, choosing,
// and the client receives the assignment the user chose there.
TEST_P(CoatingRequestTest, APythonClientsSelectAtACoatingLocationIsMadeInTheCoatingsModule) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    QObject* const savedClient = GetCoreObject().Client;
    TExtensionSet coatings(space->Extensions());
    InstallCoatingWindows(coatings);
    std::unique_ptr<TfrmClient> window(CreateCatalogMainWindow(space.get()));
    // The window shows applicable materials only (its applicability mode is on at show).
    steel->setAbility(1);
    steels->setOptions(8);
    Save();
    int opened = 0;
    bool choose = true;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* module = qobject_cast<TfrmMainCoating*>(&dialog);
        if (!module) return int(QDialog::Rejected);
        ++opened;
        dialog.show();
        QCoreApplication::processEvents();
        TCoatingLogic& logic = module->Logic();
        EXPECT_TRUE(logic.Action(QStringLiteral("ActionSelect"))->isVisible()) << "opened for a choice";
        EXPECT_EQ(logic.Material(), static_cast<om::Object*>(steel)) << "at the location";
        EXPECT_EQ(logic.Coating(), zinc);
        if (!choose) {
            // Closed without a choice: the main window goes on selecting until it is closed.
            QMetaObject::invokeMethod(window.get(), [&] { window->Logic().CloseQuery(); }, Qt::QueuedConnection);
            return int(QDialog::Rejected);
        }
        for (int row = 0; row < logic.Items().rowCount(); ++row)
            if (logic.Items().MemberAt(row) == third) logic.SetFocusedRow(row);
        logic.Action(QStringLiteral("ActionSelect"))->trigger();
        return dialog.result();
    });
    // Should the module not open, the selection would wait for ever: the window is closed once it has been selecting
    // at two looks half a deadline apart (counted from the selection's start, however long the client takes to call),
    // a bound no selection that goes on reaches however loaded the machine.
    int selectingTicks = 0;
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, window.get(), [&] {
        selectingTicks = window->Logic().InSelection() ? selectingTicks + 1 : 0;
        if (selectingTicks >= 2) window->Logic().CloseQuery();
    });
    safety.start(suite::testing::kDeadlineMs / 2);
    const QString path = NewProvider();
    const QString location = CoatingMemberLocation(fifth);
    const QString script = PythonClient() + QStringLiteral(
        "found, chosen = provider.Select(True, sys.argv[3], dbus.Int64(0), timeout=120)\n"
        "print(bool(found), chosen)\n");
    int code = -1;
    QString out = RunTool(pythonTool, {"-c", script, dest, path, location}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("True ") + CoatingMemberLocation(third));
    EXPECT_EQ(opened, 1);

    choose = false;
    out = RunTool(pythonTool, {"-c", script, dest, path, location}, &code);
    EXPECT_TRUE(out.trimmed().startsWith(u"False"_qs)) << out.toStdString() << " (nothing chosen)";
    EXPECT_EQ(opened, 2);
    window.reset();
    GetCoreObject().Client = savedClient;
}

// Serving programs only (automation), each Select is made in a window of its own with a catalog space of its own,
// which goes when the window closes. Two Selects at a coating assignment bind the coatings module to two such spaces
// one after the other; a "selectcoating" with the dialog then opens it on the program's catalog space. Every answer is
// the choice made for it.
TEST_P(CoatingRequestTest, SelectsInWindowsOfTheirOwnThenTheDialogAnswerEachTheirChoice) {
    SUITE_REQUIRE_PROGRAM(pythonTool, "python3", "python3");
    SUITE_REQUIRE_PYTHON_MODULE("dbus", "python3-dbus");
    service->SetGraceTime(60000);
    // What the test changes of the program is given back however it ends.
    struct TRestore {
        QPointer<QObject> client = GetCoreObject().Client;
        ~TRestore() {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            GetFormManager().SetSelectWindowFactory(nullptr);
            GetFormManager().SetAutomation(false);
            GetCoreObject().SetAutomation(false);
            GetCoreObject().Client = client;
        }
    } restore;
    TExtensionSet coatings(space->Extensions());
    InstallCoatingWindows(coatings);
    GetCoreObject().SetAutomation(true);
    GetFormManager().SetAutomation(true);
    InstallCatalogSelectWindows(space.get());
    steel->setAbility(1);
    steels->setOptions(8);
    Save();
    const std::vector<TAssemblyMember*> choices{third, fifth, third};
    std::vector<TCatalogSpace*> spaces;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto* module = qobject_cast<TfrmMainCoating*>(&dialog);
        if (!module || spaces.size() >= choices.size()) return int(QDialog::Rejected);
        TAssemblyMember* choice = choices[spaces.size()];
        spaces.push_back(&module->Logic().Space());
        dialog.show();
        QCoreApplication::processEvents();
        TCoatingLogic& logic = module->Logic();
        EXPECT_TRUE(logic.Action(QStringLiteral("ActionSelect"))->isVisible()) << "opened for a choice";
        for (int row = 0; row < logic.Items().rowCount(); ++row)
            if (logic.Items().MemberAt(row) == choice) logic.SetFocusedRow(row);
        logic.Action(QStringLiteral("ActionSelect"))->trigger();
        return dialog.result();
    });
    // Should the module not open, a select window would wait for ever: one selecting at two looks half a deadline apart
    // is closed.
    std::map<QObject*, int> selectingTicks;
    QTimer safety;
    QObject::connect(&safety, &QTimer::timeout, &safety, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<TfrmClient*>(widget); window && window->Logic().InSelection() &&
                                                                 ++selectingTicks[window] >= 2)
                window->Logic().CloseQuery();
    });
    safety.start(suite::testing::kDeadlineMs / 2);
    const QString path = NewProvider();
    const QString location = CoatingMemberLocation(fifth);
    const QString script = PythonClient() + QStringLiteral(
        "for run in range(2):\n"
        "    found, chosen = provider.Select(True, sys.argv[3], dbus.Int64(0), timeout=120)\n"
        "    print(bool(found), chosen)\n"
        "code, message, objects, answer, request = provider.ExecuteQuery('selectcoating', "
        "dbus.Array([(-1, 'Location', sys.argv[3]), (-1, 'Client', dbus.Int32(0))], signature='(isv)'), timeout=120)\n"
        "print(int(code), ' '.join(str(o[1]) + ':' + str(o[3]) for o in objects[:1]))\n");
    int code = -1;
    const QString out = RunTool(pythonTool, {"-c", script, dest, path, location}, &code);
    safety.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed().split(u'\n'),
              (QStringList{QStringLiteral("True ") + CoatingMemberLocation(third),
                           QStringLiteral("True ") + CoatingMemberLocation(fifth), QStringLiteral("0 CoatingEx:Ц9.хр")}));
    ASSERT_EQ(spaces.size(), 3u);
    EXPECT_NE(spaces[0], space_.get()) << "the first Select's window space";
    EXPECT_NE(spaces[1], space_.get()) << "the second Select's window space";
    EXPECT_EQ(spaces[2], space_.get()) << "the dialog on the program's catalog space";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfrmClient*>(widget), nullptr) << "the select windows went when they closed";
}

TEST_P(CoatingRequestTest, WithoutARegisteredCatalogSpaceTheWindowGoesWithTheRequestsOwn) {
    space_.reset();
    int shown = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        if (qobject_cast<TfrmMainCoating*>(&dialog)) ++shown;
        return int(QDialog::Rejected);
    });
    const auto windows = [] {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets()) count += qobject_cast<TfrmMainCoating*>(widget) ? 1 : 0;
        return count;
    };
    const QString location = CoatingMemberLocation(fifth);
    for (int run = 1; run <= 2; ++run) {
        QString message;
        EXPECT_EQ(Request(QStringLiteral("selectcoating"), {Text("Location", location), {"Client", 0}}, &message), 0)
            << message.toStdString();
        EXPECT_EQ(shown, run);
        EXPECT_EQ(windows(), 0) << "no window left bound to the request's space";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, CoatingRequestTest, ::testing::ValuesIn(AutomationKinds()), AutomationKindName);

}  // namespace
}  // namespace materials::automationtest
