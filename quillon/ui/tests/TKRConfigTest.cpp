#include "platform/testing/CaseName.h"
#include "platform/testing/ControlsShown.h"
#include "platform/testing/WindowWaiting.h"
#include "quillon/ui/MainForm.h"
#include "quillon/ui/MainWindow.h"
#include "quillon/ui/ParamTableForm.h"
#include "quillon/ui/TKRConfig.h"
#include "quillon/ui/TKRConfigWidget.h"
#include "quillon/ui/UIForms.h"
#include "quillon/ui/tests/UiTestSupport.h"

#include "quillon/component/AttributeSequence.h"
#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/Errors.h"
#include "quillon/core/Localization.h"
#include "quillon/core/SettingsStore.h"

#include "outside/bosimple/RequestResponse.h"

#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon {
namespace {

// The joint constants are the tree folders that create() selects, and they reappear as the prefix
// of a set's location text after "TKR:". The CLS_ constants are part classes, which add() and
// addHole() look up in the configurator's own tree of parts.
const QString kSetBoltJoint = QStringLiteral("A259_9F066DC33FC24FFC");
const QString kSetBoltApertureJoint = QStringLiteral("A259_3A46F059F284433A");
const QString kSetScrewApertureJoint = QStringLiteral("A259_6DCF7C3500054692");
const QString kSetStudJoint = QStringLiteral("A259_839C6856C6D54DC4");
const QString kSetBolt = QStringLiteral("CLS_BOLT_GOST7798");
const QString kSetBolt2 = QStringLiteral("CLS_BOLT_ISO4014");
const QString kSetWasher = QStringLiteral("CLS_WASHER_GOST11371");
const QString kSetNut = QStringLiteral("CLS_NUT_GOST5915");
const QString kSetStud = QStringLiteral("CLS_STUD_GOST22032");
const QString kSetHole = QStringLiteral("CLS_HOLE_ISO273");
const QString kSetThreadedHole = QStringLiteral("CLS_THOLE_ISO262");
const QString kSetBlindThreadedHole = QStringLiteral("CLS_THOLE_ISO262_BLIND");

// The browser window over the stand-in linked in, on its fastener-set tab, with the configurator it opens.
class TKRConfigTest : public testing::BrowserTest {
protected:
    // Leaving the set page stores a changed set as the default of its joint type, and a new set of
    // that type opens this default. The key is deleted before each test so that a set starts
    // without the parts an earlier test left there.
    void SetUp() override {
        BrowserTest::SetUp();
        SettingsStore::User().DeleteKey(QLatin1String(kTKRDefaultsKey));
    }
    // The parameter text is assigned after the window is open but before the tab is selected, so
    // it is in place by the time a test creates the configurator that reads it.
    MainForm& open(const QString& document = QStringLiteral("3DSolid"), const QString& parametr = QString()) {
        MainForm& main = OpenBrowser(QString(), document);
        main.Parametr = parametr;
        main.SelectTab(MainForm::tabTKR);
        return main;
    }
    // A new set of the joint type, started from its folder as the user starts one.
    TKRConfigForm& create(MainForm& main, const QString& joint) {
        // The joint folder is looked up in the tree of the open window, so the fastener-set tab
        // has to be current. Checks here are EXPECT because the ASSERT macros of GoogleTest return
        // without a value and cannot stand in a function that returns a reference.
        TreeItem* folder = main.FindNodeByOID(joint);
        EXPECT_NE(folder, nullptr);
        main.SelectNode(folder);
        main.createTKRConfig();
        // The cast also proves that the page now shown holds the fastener-set configurator and not
        // some other frame.
        auto* frame = dynamic_cast<TKRConfigForm*>(main.TKRFrame());
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    // A part of the tree of available parts added as the buttons add it.
    static void add(TKRConfigForm& frame, const QString& oid, bool top) {
        // The add buttons work on the selected part, so the selection is reported first. A failed
        // ASSERT leaves this helper but not the test that called it; the checks on the groups then
        // show the missing part.
        TreeItem* item = frame.Parts().FindByOID(oid);
        ASSERT_NE(item, nullptr) << oid.toStdString();
        frame.PartsSelectionChanged(item);
        if (top)
            frame.tbAddElementTopClick();
        else
            frame.tbAddElementBottomClick();
    }
    // Unlike add(), there is no side to choose: the configurator decides by the hole's part type
    // whether it goes into the first or the second hole group.
    static void addHole(TKRConfigForm& frame, const QString& oid) {
        TreeItem* item = frame.Parts().FindByOID(oid);
        ASSERT_NE(item, nullptr) << oid.toStdString();
        frame.PartsSelectionChanged(item);
        frame.bbAddApertureClick();
    }
    // Returns the names in column 0 in their displayed order. A group that does not exist gives
    // the same empty list as a group without parts, so tests that care about the difference ask
    // GroupNode for null.
    static QStringList groupTexts(TKRConfigForm& frame, TKRConfigForm::Group group) {
        QStringList texts;
        QStandardItem* node = frame.GroupNode(group);
        for (int r = 0; node && r < node->rowCount(); ++r)
            texts.append(node->child(r, 0)->text());
        return texts;
    }
    // Records each message box with its text, caption, icon and buttons instead of leaving it on
    // screen. Tests count the boxes, so one that provokes several failures clears the list or
    // counts the earlier boxes in.
    testing::ScriptedMessages messages;
};

TEST_F(TKRConfigTest, ANewSetStartsFromTheJointTypesValuesAndRows) {
    MainForm& main = open();
    ASSERT_TRUE(main.TabVisible(MainForm::tabTKR));
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    EXPECT_EQ(main.CurrentPage(), MainForm::kPageKTE);
    EXPECT_EQ(frame.JoiningType(), jtBolt);
    EXPECT_EQ(frame.JointTypeName(), "Болтовое соединение");
    EXPECT_EQ(frame.PackLengthText(), "50");
    EXPECT_EQ(frame.Diameter(), "10");
    EXPECT_EQ(frame.Step(), "1.5");
    // Three rows are the base: pack length, diameter and pitch. The stud set below has four
    // because of its second pitch, and a drawing has four because of its view.
    EXPECT_EQ(frame.ParamRows(), 3);
    EXPECT_EQ(frame.Diameters().size(), 147);
    EXPECT_FALSE(frame.Controls().Visible(QStringLiteral("cbTKRView2D")));
    EXPECT_FALSE(frame.Controls().Visible(QStringLiteral("cbTKRSecondThreadStep")));
    EXPECT_TRUE(frame.Controls().Visible(QStringLiteral("btnPositioning")));
    EXPECT_NE(frame.GroupNode(TKRConfigForm::gTop), nullptr);
    EXPECT_NE(frame.GroupNode(TKRConfigForm::gBottom), nullptr);
    // A joint type without holes has no hole group at all, which is why null is expected here and
    // not an empty node.
    EXPECT_EQ(frame.GroupNode(TKRConfigForm::gFirstHole), nullptr);

    // A stud set has two pitches; a drawing shows the view box.
    main.SelectTab(MainForm::tabTKR);
    // Creating the first set switched the window to the set page, so the tab had to be selected
    // again before the stud folder could be picked from the tree.
    TKRConfigForm& stud = create(main, kSetStudJoint);
    EXPECT_EQ(stud.ParamRows(), 4);
    EXPECT_TRUE(stud.Controls().Visible(QStringLiteral("cbTKRSecondThreadStep")));
    EXPECT_EQ(stud.SecondStep(), "1.5");
}

TEST_F(TKRConfigTest, DrawingsOfferTheViewsAndSlaveModeHidesThePositioning) {
    // Two independent conditions are set up at once: the 2D document brings the view box and its
    // extra row, while the SLAVESPC tag in the parameter text takes the positioning button away.
    MainForm& main = open(QStringLiteral("2D"), QStringLiteral("<SLAVESPC>TRUE</SLAVESPC>"));
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    EXPECT_TRUE(frame.Controls().Visible(QStringLiteral("cbTKRView2D")));
    EXPECT_EQ(frame.Views(), (QStringList{"Спереди", "Сверху", "Слева"}));
    EXPECT_EQ(frame.ParamRows(), 4);
    EXPECT_FALSE(frame.Controls().Visible(QStringLiteral("btnPositioning")));
    EXPECT_EQ(frame.PreviewColor(), QColor(Qt::black));
}

TEST_F(TKRConfigTest, PartsGoIntoTheirGroupsAndASecondBoltReplacesTheFirst) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    add(frame, kSetBolt, true);
    ASSERT_EQ(groupTexts(frame, TKRConfigForm::gTop).size(), 1);
    add(frame, kSetWasher, true);
    add(frame, kSetBolt2, true);
    // The second bolt takes the place of the first at the head of the group. Were it simply
    // appended, the list would read washer, bolt; were nothing replaced, it would have three
    // entries.
    EXPECT_EQ(groupTexts(frame, TKRConfigForm::gTop), (QStringList{"Болт ISO 4014", "Шайба ГОСТ 11371-78"}));
    add(frame, kSetNut, false);
    EXPECT_EQ(groupTexts(frame, TKRConfigForm::gBottom), QStringList{"Гайка ГОСТ 5915-70"});
    // The element's value column shows its designation; its tables and parameters lie below it.
    QStandardItem* bolt = frame.GroupNode(TKRConfigForm::gTop)->child(0, 0);
    // Column 0 of an element's row carries the class name and column 2 the designation of the
    // chosen size, so only the start of the text is compared and the length after the x is left
    // open.
    EXPECT_TRUE(frame.GroupNode(TKRConfigForm::gTop)->child(0, 2)->text().startsWith(QStringLiteral("Болт М10x")));
    EXPECT_GT(bolt->rowCount(), 0);
    // The first element of the bottom group moved up ends the top group.
    frame.ContentSelectionChanged(frame.GroupNode(TKRConfigForm::gBottom)->child(0, 0));
    // The move buttons follow the selection in the set's tree, hence the selection just before.
    // The nut is the first of the bottom group, so moving it up has to carry it across the packet.
    EXPECT_TRUE(frame.Controls().Enabled(QStringLiteral("tbMoveTKRElementUp")));
    frame.tbMoveTKRElementUpClick();
    EXPECT_EQ(groupTexts(frame, TKRConfigForm::gTop).back(), "Гайка ГОСТ 5915-70");
    EXPECT_TRUE(groupTexts(frame, TKRConfigForm::gBottom).isEmpty());
    // The packet occupies a place in the same row of indexes as the parts. Before the move the
    // order is bolt 0, washer 1, packet 2, nut 3; afterwards the nut has 2 and the packet 3.
    EXPECT_EQ(frame.Model().IndexOf(frame.Model().GetElement(3)), 3);
    EXPECT_EQ(frame.Model().PacketIndex(), 3);
}

// Both holes are added through the same button, so their different groups can come only from the
// parts themselves. The through-threaded one lands in the first group, the blind one in the
// second.
TEST_F(TKRConfigTest, HolesOfAScrewSetGoToTheGroupOfTheirPartType) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetScrewApertureJoint);
    addHole(frame, kSetThreadedHole);
    addHole(frame, kSetBlindThreadedHole);
    EXPECT_EQ(groupTexts(frame, TKRConfigForm::gFirstHole), QStringList{"Отверстие резьбовое"});
    EXPECT_EQ(groupTexts(frame, TKRConfigForm::gSecondHole), QStringList{"Отверстие резьбовое глухое"});
    ASSERT_NE(frame.Model().FirstAperture(), nullptr);
    EXPECT_EQ(frame.Model().FirstAperture()->ElementType(), 10);
}

TEST_F(TKRConfigTest, TheWarningsListWhatIsMissingAndThePickWaitsForIt) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltApertureJoint);
    // The list is a heading followed by one line per missing thing, each ending in a semicolon and
    // the last in a full stop. That is why the line on reference objects ends differently here
    // than after the parts are added, when it is the last one.
    EXPECT_EQ(frame.Warnings(), (QStringList{"Необходимые действия:", "- укажите опорные объекты;",
                                              "- добавьте болт или винт;", "- добавьте отверстие упорного конца."}));
    // The pick button belongs to the main form, not to the configurator, so this also checks that
    // the configurator passes its state on to the window around it.
    EXPECT_FALSE(main.Controls().Enabled(QStringLiteral("btnPick")));
    add(frame, kSetBolt, true);
    add(frame, kSetNut, false);
    addHole(frame, kSetHole);
    EXPECT_EQ(frame.Warnings(), (QStringList{"Необходимые действия:", "- укажите опорные объекты."}));
    // The host comes back with the reference objects: nothing is missing any more.
    const QString positioned = frame.Model().GetTKRLocation(false);
    // The set's own location text is handed back as if the host had returned it. Arriving by this
    // call is what marks the set as positioned and removes the last warning, since the parts are
    // the same as before.
    frame.ReturnFromTKRPositioning(positioned);
    EXPECT_TRUE(frame.WasPositioning());
    EXPECT_TRUE(frame.Warnings().isEmpty()) << frame.Warnings().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(main.Controls().Enabled(QStringLiteral("btnPick")));
    // An element with problems names them when it is selected.
    frame.DiameterChosen(QStringLiteral("14"));
    // The nut has no size for diameter 14, which makes the whole set incompatible. With the nut
    // selected the warning area switches from missing parts to the problems of that one element.
    EXPECT_FALSE(frame.Model().Compatible());
    frame.ContentSelectionChanged(frame.GroupNode(TKRConfigForm::gBottom)->child(0, 0));
    EXPECT_EQ(frame.Warnings(), (QStringList{"Ошибки в выбранном изделии:",
                                             "- невозможно установить заданный диаметр для этого изделия."}));
    EXPECT_FALSE(main.Controls().Enabled(QStringLiteral("btnPick")));
}

TEST_F(TKRConfigTest, ChangingTheDiameterAfterFilteringClearsEveryMark) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    TreeItem* bolts = frame.Parts().FindByOID(QStringLiteral("FLD_BOLTS"));
    ASSERT_NE(bolts, nullptr);
    // The filter works on a folder of the parts tree, so its button becomes available once a
    // folder is selected.
    frame.PartsSelectionChanged(bolts);
    ASSERT_TRUE(frame.Controls().Enabled(QStringLiteral("tbFilterTree")));
    frame.DiameterChosen(QStringLiteral("20"));
    frame.tbFilterTreeClick();
    EXPECT_TRUE(frame.IsFiltered(bolts));
    // No bolt of the catalog has M20: both stay silver.
    for (int i = 0; i < bolts->ChildCount(); ++i)
        EXPECT_FALSE(bolts->Child(i)->Node->Enabled) << i;
    // The marks were worked out for diameter 20 and say nothing about 10, so changing the diameter
    // drops the filter and enables every child again without another click.
    frame.DiameterChosen(QStringLiteral("10"));
    EXPECT_FALSE(frame.IsFiltered(bolts));
    for (int i = 0; i < bolts->ChildCount(); ++i)
        EXPECT_TRUE(bolts->Child(i)->Node->Enabled) << i;
    // Filtering anew for diameter 10 leaves the bolts enabled, which shows that the earlier silver
    // marks came from the diameter and not from the filter as such.
    frame.tbFilterTreeClick();
    for (int i = 0; i < bolts->ChildCount(); ++i)
        EXPECT_TRUE(bolts->Child(i)->Node->Enabled) << i;
}

TEST_F(TKRConfigTest, TheMethodAnswerListsThePartsWithTheirPlaces) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltApertureJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetWasher, true);
    add(frame, kSetNut, false);
    addHole(frame, kSetHole);
    // The answer has three objects: the method, the parts and the base roles. Entry i of the
    // method and entry i of the parts describe the same part, in the order bolt, washer, nut,
    // hole.
    const outside::bosimple::ResponsePtr answer = frame.GetTKRMethodResponse(QStringLiteral("WRL"));
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->Count(), 3);
    const auto method = answer->Object(0);
    const auto parts = answer->Object(1);
    EXPECT_EQ(answer->Object(2)->ClassID(), "BaseRoles");
    EXPECT_EQ(answer->Attributes()->Find(QStringLiteral("FORMAT"))->AsString(), "WRL");
    ASSERT_EQ(method->Objects()->Count(), 4);
    ASSERT_EQ(parts->Objects()->Count(), 4);
    const QStringList oids{kSetBolt, kSetWasher, kSetNut, kSetHole};
    // The packet takes index 2 between the washer and the nut, so the nut has 3 although it is the
    // third part. The hole's 1 repeats the washer's, so Index does not identify a part without the
    // Hole attribute.
    const QStringList indexes{"0", "1", "3", "1"};
    const QStringList onPacket{"True", "True", "False", "True"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parts->Objects()->Item(i)->ObjectID(), oids[i]) << i;
        const auto attrs = method->Objects()->Item(i)->Attributes();
        EXPECT_EQ(attrs->Find(QStringLiteral("Index"))->AsString(), indexes[i]) << i;
        EXPECT_EQ(attrs->Find(QStringLiteral("OnPacket"))->AsString(), onPacket[i]) << i;
        EXPECT_EQ(attrs->Find(QStringLiteral("Hole"))->AsString(), i == 3 ? "True" : "False") << i;
        // The bolt alone carries no Width; the washer, the nut and the hole each have one.
        EXPECT_EQ(attrs->Exists(QStringLiteral("Width")), i == 1 || i == 2 || i == 3) << i;
    }
    // The washer lies on the bolt's head side, right at the origin; the nut after the washer and the packet.
    EXPECT_EQ(method->Objects()->Item(1)->Attributes()->Find(QStringLiteral("Distance"))->AsString(), "0");
    // The distance adds up what lies before the nut: the washer's thickness of 2 and the packet's
    // 50 make 52.
    EXPECT_EQ(method->Objects()->Item(2)->Attributes()->Find(QStringLiteral("Distance"))->AsString(), "52");
    // A part whose answer has no method body is left out of both lists.
    int methodRequests = 0;
    // Only GetMethod requests are counted, and the third one belongs to the nut because the parts
    // are asked for in list order. Failing it must drop the nut from both lists together, or their
    // entries would no longer match by position.
    server->failRequest = [&methodRequests](const QString& name) {
        return name == QLatin1String("GetMethod") && ++methodRequests == 3;
    };
    const outside::bosimple::ResponsePtr without = frame.GetTKRMethodResponse(QStringLiteral("WRL"));
    EXPECT_EQ(without->Object(0)->Objects()->Count(), 3);
    EXPECT_EQ(without->Object(1)->Objects()->Count(), 3);
    // With the nut gone the hole moves up from entry 3 to entry 2 in the parts list.
    EXPECT_EQ(without->Object(1)->Objects()->Item(2)->ObjectID(), kSetHole);
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Can't to MethodBody for part Гайка М10")).size(), 1);
}

TEST_F(TKRConfigTest, PickAndPositioningHandTheSetToTheHost) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetNut, false);
    // Positioning ends the modal window with a command of its own and leaves the set in Location.
    // AfterModal then has to run before the form is used again, as it would when the host shows it
    // a second time.
    frame.btnPositioningClick();
    EXPECT_EQ(main.Command, 1024);
    EXPECT_TRUE(main.Location.startsWith(QStringLiteral("TKR:") + kSetBoltJoint)) << main.Location.toStdString();
    main.AfterModal();
    // The positioned set comes back and the pick returns it without class code, with its answer.
    frame.ReturnFromTKRPositioning(main.Location);
    // A class code is planted in the model so that the check on Location below can prove that the
    // pick leaves it out.
    frame.Model().TKRCode = QStringLiteral("CODE-1");
    ASSERT_TRUE(main.Controls().Enabled(QStringLiteral("btnPick"))) << frame.Warnings().join(QLatin1Char('|')).toStdString();
    main.btnPickClick();
    EXPECT_EQ(main.Command, 0);
    EXPECT_FALSE(main.Location.contains(QStringLiteral("CODE-1")));
    // The fields after the first two are the pack length 50, the diameter 10 and the pitch 1.5,
    // the values a new bolt set starts from. The closing semicolons of the compared text show the
    // next field empty, where nothing was chosen.
    EXPECT_TRUE(main.Location.startsWith(QStringLiteral("TKR:") + kSetBoltJoint + QStringLiteral("[2;1;50;10;1.5;1.5;;")))
        << main.Location.toStdString();
    // The pick also prepares the method answer; its second object is the parts list, here the bolt
    // and the nut.
    ASSERT_NE(main.FResponse, nullptr);
    EXPECT_EQ(main.FResponse->Object(1)->Objects()->Count(), 2);
}

TEST_F(TKRConfigTest, LeavingThePageKeepsAChangedSetAsTheDefaultWithoutItsClassCode) {
    MainForm& main = open();
    TKRConfigForm& stud = create(main, kSetStudJoint);
    add(stud, kSetStud, false);
    add(stud, kSetNut, false);
    stud.Model().TKRCode = QStringLiteral("CODE-2");
    // Hiding the page is the moment at which the default is written. The set has parts added since
    // it was started, so it counts as changed and is stored.
    stud.TKRConfigHide();
    const QString stored = SettingsStore::User().ReadString(QLatin1String(kTKRDefaultsKey),
                                                            QStringLiteral("STUD_JOIN_DEFAULT_CONFIG"), QString());
    ASSERT_TRUE(stored.startsWith(QStringLiteral("TKR:") + kSetStudJoint)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("CODE-2")));
    // A new stud set opens the default with its parts.
    main.SelectTab(MainForm::tabTKR);
    TKRConfigForm& again = create(main, kSetStudJoint);
    EXPECT_EQ(groupTexts(again, TKRConfigForm::gBottom), (QStringList{"Шпилька ГОСТ 22032-76", "Гайка ГОСТ 5915-70"}));
    // The opened default has no class code, because it is not the server class the code stood for,
    // and it counts as unchanged until the user alters it.
    EXPECT_EQ(again.Model().TKRCode, "");
    EXPECT_FALSE(again.Model().ConfigIsChanged());
    // Unchanged, leaving writes nothing; changed again, it writes again.
    SettingsStore::User().DeleteValue(QLatin1String(kTKRDefaultsKey), QStringLiteral("STUD_JOIN_DEFAULT_CONFIG"));
    // The stored value was removed first, so a write can be told by its reappearing. The set is
    // unchanged, so hiding it must leave the value missing.
    again.TKRConfigHide();
    EXPECT_FALSE(SettingsStore::User().ReadString(QLatin1String(kTKRDefaultsKey), QStringLiteral("STUD_JOIN_DEFAULT_CONFIG")));
    again.TKRConfigShow();
    // The page is shown again before the change, so that the next hide is a real leaving of the
    // page. A pack length of 70 in place of the earlier one is enough to count as a change.
    again.Model().SetTKRPackWidth(70);
    again.TKRConfigHide();
    EXPECT_TRUE(SettingsStore::User().ReadString(QLatin1String(kTKRDefaultsKey), QStringLiteral("STUD_JOIN_DEFAULT_CONFIG")));
}

// A set kept as the joint type's default in the user's settings file reads back as the set that was saved, and
// saving it again writes the same text and leaves the file as it was.
TEST_F(TKRConfigTest, ASetKeptInTheSettingsFileReadsBackAsSavedAndSavesTheSameFileAgain) {
    // The washer is added on both sides on purpose: the same class then appears twice in the text,
    // and reading it back has to keep each one on its own side of the packet.
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltApertureJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetWasher, true);
    add(frame, kSetWasher, false);
    add(frame, kSetNut, false);
    addHole(frame, kSetHole);
    const QStringList top = groupTexts(frame, TKRConfigForm::gTop), bottom = groupTexts(frame, TKRConfigForm::gBottom);
    frame.TKRConfigHide();
    const QString name = QLatin1String(JoiningTypeData(jtBoltAperture).defaultValueName);
    // Reads the value anew on every call, so the same lambda serves for the text before and after
    // the second save.
    const auto stored = [&] {
        return SettingsStore::User().ReadString(QLatin1String(kTKRDefaultsKey), name, QString());
    };
    // Reads the file itself rather than the settings store, so the comparison covers what is
    // really on disk. A file that cannot be opened gives empty bytes; the check that the first
    // reading contains the set keeps two empty readings from passing as equal.
    const auto fileBytes = [] {
        QFile file(SettingsStore::User().FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QString first = stored();
    const QByteArray firstFile = fileBytes();
    ASSERT_TRUE(first.startsWith(QStringLiteral("TKR:") + kSetBoltApertureJoint)) << first.toStdString();
    ASSERT_TRUE(firstFile.contains((QStringLiteral("TKR:") + kSetBoltApertureJoint).toUtf8())) << "kept in the file";

    main.SelectTab(MainForm::tabTKR);
    TKRConfigForm& again = create(main, kSetBoltApertureJoint);
    EXPECT_EQ(groupTexts(again, TKRConfigForm::gTop), top);
    EXPECT_EQ(groupTexts(again, TKRConfigForm::gBottom), bottom);
    // UnAttachLocation brings the text of the live set into the form in which a default is stored,
    // so that the two can be compared character by character.
    EXPECT_EQ(again.UnAttachLocation(again.Model().GetTKRLocation(false)), first);
    // Saves under the same value name as the default, so any difference in the text written would
    // show both in the value and in the bytes of the file.
    ASSERT_TRUE(again.SaveTKRConfig(name, QString::fromUtf8(JoiningTypeData(jtBoltAperture).defaultTitle), true));
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(fileBytes(), firstFile);
}

// A set whose packet is made wider after its hole was added reads back with the hole's depth and the bolt's length
// it was saved with.
TEST_F(TKRConfigTest, ASetWhosePacketWidthChangedAfterItsHoleWasAddedReadsBackAsSaved) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltApertureJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetWasher, false);
    add(frame, kSetNut, false);
    addHole(frame, kSetHole);
    // Element 0 is the bolt. Its length is set to 100 before the packet is widened, so the test
    // also shows that the wider packet leaves a chosen length alone.
    ASSERT_TRUE(frame.Model().GetElement(0)->SetParametr(atPivotLength, 100));
    frame.Model().SetTKRPackWidth(70);
    // The hole was added while the packet was 50 wide; its depth has to follow the packet to 70.
    EXPECT_EQ(frame.Model().FirstAperture()->Width(), 70);
    const QString saved = frame.UnAttachLocation(frame.Model().GetTKRLocation(false));
    // The length is looked for in the text itself. Otherwise the comparison at the end could pass
    // with two texts that both lack it.
    EXPECT_TRUE(saved.contains(QStringLiteral("[Размеры]Длина, мм##@100##@"))) << saved.toStdString();
    frame.TKRConfigHide();

    main.SelectTab(MainForm::tabTKR);
    TKRConfigForm& again = create(main, kSetBoltApertureJoint);
    EXPECT_EQ(again.Model().TKRPackWidth(), 70);
    EXPECT_EQ(again.Model().FirstAperture()->Width(), 70);
    EXPECT_EQ(again.Model().GetElement(0)->GetParametr(atPivotLength), 100);
    // Comparing the whole text covers what the single checks above leave out, such as the washer's
    // and the nut's sizes.
    EXPECT_EQ(again.UnAttachLocation(again.Model().GetTKRLocation(false)), saved);
}

// The tree panel (with the tab strip above the tree) is hidden while the set page is shown; a session that ends
// there keeps the width the panel had when it was last shown, and the next session shows tree and tabs.
TEST_F(TKRConfigTest, ASessionEndedOnTheSetPageShowsTreeAndTabsInTheNext) {
    const QString key = QLatin1String(kWindowPositionsKey);
    SettingsStore::User().DeleteKey(key);
    // Opens a browser and waits until its window is exposed, because panel widths mean something
    // only after the window has been laid out. Both pointers die with state.GUI, so they are
    // fetched again after each reset.
    const auto shownBrowser = [&] {
        connection.NeedReload = true;
        MainForm& main = open();
        MainWindow* window = FormsOf(&state)->MainWidget();
        window->show();
        EXPECT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
        return std::pair<MainForm*, MainWindow*>(&main, window);
    };
    auto [main, window] = shownBrowser();
    WindowPositions positions = main->Positions();
    positions.width = 1100;
    positions.height = 720;
    // 333 is a width the user might have dragged the panel to. It is applied while the tree is
    // still visible, since the set page opened next hides the panel.
    positions.treeWidth = 333;
    main->ApplyPositions(positions);
    create(*main, kSetBoltJoint);
    ASSERT_EQ(main->CurrentPage(), MainForm::kPageKTE);
    ASSERT_TRUE(window->findChild<QWidget*>(QStringLiteral("pnTree"))->isHidden());
    // The window lays itself out anew without the panel, as it does while the user works on the set.
    QCoreApplication::processEvents();
    // Destroying the forms ends the session and writes the window positions. The panel is hidden
    // and its neighbours have taken its room, so the stored 333 can only be the width from when it
    // was last shown.
    state.GUI.reset();
    EXPECT_EQ(SettingsStore::User().ReadInteger(key, QStringLiteral("MFTREESPLITTER"), 0), 333);

    // Checks the panel's width exactly but the tabs and the tree only for more than 100, which is
    // enough to tell a usable widget from one squeezed to nothing.
    const auto treeAndTabsShown = [](MainWindow* shown, int width) {
        auto* panel = shown->findChild<QWidget*>(QStringLiteral("pnTree"));
        auto* tabs = shown->findChild<QTabBar*>(QStringLiteral("tcCurrentTree"));
        ASSERT_TRUE(panel && tabs);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->width(), width);
        EXPECT_TRUE(tabs->isVisible());
        EXPECT_GT(tabs->width(), 100);
        EXPECT_GT(shown->findChild<QTreeView*>(QStringLiteral("Tree"))->width(), 100);
    };
    std::tie(main, window) = shownBrowser();
    treeAndTabsShown(window, 333);
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/BrowserAfterSetPageSession.png")));
    // A width of nothing stored by an earlier build shows the panel at its designed width: its tabs whole.
    state.GUI.reset();
    // The zero is written after the session has been ended. Written earlier, it would be
    // overwritten by the width that the closing window stores.
    SettingsStore::User().WriteInteger(key, QStringLiteral("MFTREESPLITTER"), 0);
    std::tie(main, window) = shownBrowser();
    // With nothing usable stored, the expected width is worked out from the window's present width
    // rather than fixed as a number.
    treeAndTabsShown(window, window->DesignedTreeWidth(window->width()));
    {
        auto* tabs = window->findChild<QTabBar*>(QStringLiteral("tcCurrentTree"));
        // A tab bar narrower than its size hint has to scroll, so the hint fitting into the width
        // means that all tabs are visible at once.
        EXPECT_LE(tabs->sizeHint().width(), tabs->width()) << "no tab behind scroll arrows";
    }
    // Leaving the set page shows the panel again, at the width of the set's parts panel that stood in its place.
    TKRConfigForm& frame = create(*main, kSetBoltJoint);
    QCoreApplication::processEvents();
    // Measured before going back, because the tree panel takes over this width when the set page
    // is left.
    const int partsWidth = window->findChild<QWidget*>(QStringLiteral("pnTKRElements"))->width();
    EXPECT_GT(partsWidth, 100);
    frame.tbBackClick();
    treeAndTabsShown(window, partsWidth);
}

// The set's number boxes speak the display separator: the pitches of the diameter show it and a chosen one is the
// set's pitch; a thickness typed with it is the set's thickness and shows with it.
TEST_F(TKRConfigTest, TheSetsNumberBoxesShowAndTakeTheLocalesDecimalSeparator) {
    // The default locale belongs to the whole process, so the earlier one is kept here and put
    // back in the last line for the tests that follow.
    const QLocale before;
    // Set before the window is opened, so that the boxes are filled under the Russian locale,
    // whose decimal separator is the comma.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    MainForm& main = open();
    MainWindow* window = FormsOf(&state)->MainWidget();
    window->show();
    ASSERT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    auto* pitch = window->findChild<QComboBox*>(QStringLiteral("cbTKRThreadStep"));
    ASSERT_NE(pitch, nullptr);
    QStringList shown;
    // The texts are collected in the order of the box, so a position in this list is also the
    // item's index in the box and can be sent with the signal below.
    for (int i = 0; i < pitch->count(); ++i)
        shown << pitch->itemText(i);
    EXPECT_TRUE(shown.contains(QStringLiteral("1,25"))) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.join(u'|').contains(u'.')) << shown.join(u'|').toStdString();
    EXPECT_EQ(pitch->currentText(), DisplayValueText(frame.Step()));
    // Setting the index from code does not emit activated, which Qt reserves for a choice made by
    // the user, so the signal is emitted directly.
    emit pitch->activated(int(shown.indexOf(QStringLiteral("1,25"))));
    // The comma stays in the display: the form keeps the pitch as text with a point and the model
    // as the number 1.25.
    EXPECT_EQ(frame.Step(), QStringLiteral("1.25"));
    EXPECT_EQ(frame.Model().TKRThreadStep(), 1.25);
    auto* thickness = window->findChild<QLineEdit*>(QStringLiteral("beTKRPackLengthEdit"));
    auto* apply = window->findChild<QToolButton*>(QStringLiteral("beTKRPackLengthButton"));
    ASSERT_TRUE(thickness && apply);
    thickness->setText(QStringLiteral("37,5"));
    // The typed text becomes the thickness when the button is pressed. The model then holds 37.5,
    // and the box shows it with the comma again.
    apply->click();
    EXPECT_EQ(frame.Model().TKRPackWidth(), 37.5);
    EXPECT_EQ(thickness->text(), QStringLiteral("37,5"));
    QLocale::setDefault(before);
}

TEST_F(TKRConfigTest, ASavedSetBecomesAServerClassUnderItsJointTypeAndOpensAgain) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetWasher, false);
    testing::UserScript user;
    // Saving opens a modal dialog and the click below does not return until it closes. The script
    // therefore has to be registered first; it waits for the dialog, types the name and accepts.
    user.When([] { return QApplication::activeModalWidget(); },
              [] {
                  auto* edit = QApplication::activeModalWidget()->findChild<QLineEdit*>();
                  ASSERT_NE(edit, nullptr);
                  edit->setText(QStringLiteral("Мой набор"));
                  // The dialog is known here only as a QWidget, so its accept slot is called by
                  // name through the meta-object system.
                  QMetaObject::invokeMethod(QApplication::activeModalWidget(), "accept");
              });
    frame.tbSaveTKRConfigExClick();
    ASSERT_TRUE(user.Finished());
    // Saving gives the set the code of the server class made for it. The same code finds the class
    // in the catalog and the node in the content tree.
    const QString code = frame.Model().TKRCode;
    ASSERT_FALSE(code.isEmpty());
    const outside::partsserver::PartClass* saved = catalog().findClass(code);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->name, "Мой набор");
    EXPECT_EQ(saved->folder, kSetBoltJoint);
    EXPECT_TRUE(saved->storedLocation.startsWith(QStringLiteral("TKR:") + kSetBoltJoint));
    AbstractNode* node = Content::GetNodeByOID(code);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->NodeType(), ntTKR);
    EXPECT_FALSE(frame.Model().ConfigIsChanged());
    // Opened again from the server, the set has its parts back.
    frame.tbBackClick();
    main.SelectTab(MainForm::tabTKR);
    TKRConfigForm& other = create(main, kSetBoltApertureJoint);
    // The set page was opened for a different joint type, a bolt with a hole. Loading must replace
    // that type as well as the parts, which the check for the plain bolt joint shows.
    ASSERT_TRUE(other.LoadTKRConfig(code));
    EXPECT_EQ(other.JoiningType(), jtBolt);
    EXPECT_EQ(groupTexts(other, TKRConfigForm::gTop), QStringList{"Болт ГОСТ 7798-70"});
    EXPECT_EQ(groupTexts(other, TKRConfigForm::gBottom), QStringList{"Шайба ГОСТ 11371-78"});
    EXPECT_FALSE(other.LoadTKRConfig(QStringLiteral("NO_SUCH_SET")));
    // A server that fails while the set is read: logged, nothing shown.
    server->answer = [](int dispid) -> std::optional<bus::Variant> {
        if (dispid == 17)
            throw Error(QStringLiteral("Сервер недоступен"));
        return std::nullopt;
    };
    EXPECT_FALSE(other.LoadTKRConfig(code));
    server->answer = nullptr;
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Can't load TKR configuration.")).size(), 1);
    EXPECT_TRUE(messages.boxes.empty());
    // A damaged stored class opens as the empty set of its joint type and is not what the set counts as saved.
    const QString stored = saved->storedLocation;
    // The first field is a letter where a number belongs. The joint type before the bracket is
    // intact, so the configurator can still open the empty set of that type while the load itself
    // reports failure.
    catalog().findClass(code)->storedLocation = QStringLiteral("TKR:") + kSetBoltJoint + QStringLiteral("[x;1;50;10;1.5;;;;]");
    EXPECT_FALSE(other.LoadTKRConfig(code));
    EXPECT_TRUE(other.Model().SavedLocation.isEmpty());
    EXPECT_TRUE(groupTexts(other, TKRConfigForm::gTop).isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    messages.boxes.clear();
    // The sound text was copied before the damage and is put back, and the recorded box is
    // cleared, so the rest of the test starts from a whole class.
    catalog().findClass(code)->storedLocation = stored;
    // A name longer than a class name may be is cut to 255 characters.
    other.SaveTKRConfigAs(QString(300, QLatin1Char('x')));
    const outside::partsserver::PartClass* longName = catalog().findClass(other.Model().TKRCode);
    ASSERT_NE(longName, nullptr);
    EXPECT_EQ(longName->name, QString(255, QLatin1Char('x')));
}

TEST_F(TKRConfigTest, ADamagedStoredDefaultOpensTheEmptyConfiguratorAndSaysWhy) {
    // The second field is the damaged one. The text is written before the window opens, so that
    // starting a stud set finds it as the stored default.
    SettingsStore::User().WriteString(QLatin1String(kTKRDefaultsKey), QStringLiteral("STUD_JOIN_DEFAULT_CONFIG"),
                                      QStringLiteral("TKR:") + kSetStudJoint + QStringLiteral("[1;x;50;10;1.5;1.5;;Спереди;]"));
    MainForm& main = open();
    TKRConfigForm* frame = nullptr;
    // create() returns a reference, which is kept as a pointer so that the call can stand inside
    // the check that no exception leaves it.
    EXPECT_NO_THROW(frame = &create(main, kSetStudJoint));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->JoiningType(), jtStud);
    EXPECT_TRUE(groupTexts(*frame, TKRConfigForm::gBottom).isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].icon, MsgIcon::Error);
    EXPECT_TRUE(messages.boxes[0].text.startsWith(QStringLiteral("Не удалось прочитать сохранённый набор: ")))
        << messages.boxes[0].text.toStdString();
    // The user gets one box and the log one line, so the failure is told once in each place and
    // not again at every later step.
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Can't read TKR location")).size(), 1);
    // The damaged text is not taken for the saved set.
    EXPECT_TRUE(frame->Model().SavedLocation.isEmpty());
}

TEST_F(TKRConfigTest, AnUnknownJointTypeSaysSoAndBuildsNothing) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    // The text is well formed and only its joint type is not known. The configurator already shows
    // a bolt set, so this also checks that the groups of the former set are taken away.
    EXPECT_FALSE(frame.GoToTKRLocation(QStringLiteral("TKR:A259_0000000000000000[1;1;50;10;1.5;;;;]"),
                                       QStringLiteral("3DSolid")));
    EXPECT_EQ(frame.JoiningType(), jtUnknown);
    EXPECT_EQ(frame.JointTypeName(), "");
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "Неизвестный тип соединения");
    EXPECT_EQ(messages.boxes[0].caption, "Конфигуратор наборов");
    EXPECT_EQ(messages.boxes[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(frame.GroupNode(TKRConfigForm::gTop), nullptr);
    EXPECT_EQ(frame.GroupNode(TKRConfigForm::gBottom), nullptr);
}

// A sequence of the class's columns for a table: the visible positions given per column.
class OrderedColumns : public SequenceColumnGrid {
public:
    // Entry c is the visible place of column c. For three columns {2, 1, 0} puts column 0 last and
    // column 2 first. MoveColumn does nothing, so the order stays as given here.
    explicit OrderedColumns(std::vector<int> positions) : positions_(std::move(positions)) {}
    int ColumnCount() const override { return int(positions_.size()); }
    int ColumnTag(int column) const override { return column; }
    int ColumnVisibleIndex(int column) const override { return positions_[size_t(column)]; }
    void MoveColumn(int, int) override {}

private:
    std::vector<int> positions_;
};

TEST_F(TKRConfigTest, AnElementsParameterRowsFollowTheColumnOrderTheUserGaveItsClass) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    add(frame, kSetBolt, true);
    QStandardItem* bolt = frame.GroupNode(TKRConfigForm::gTop)->child(0, 0);
    // The first table of the bolt with all its columns as rows.
    QStandardItem* tableNode = nullptr;
    ParamTable* table = nullptr;
    // Looks for a table all of whose columns are shown as rows, so that turning the columns round
    // must turn the rows round one for one. The pointer to the table is stored as an integer in
    // the data of the first parameter's item.
    for (int r = 0; r < bolt->rowCount() && !table; ++r) {
        QStandardItem* candidate = bolt->child(r, 0);
        auto* t = candidate->rowCount() > 1 ? reinterpret_cast<ParamTable*>(
                                                  candidate->child(0, 0)->data(TKRConfigForm::TableRole).value<quintptr>())
                                            : nullptr;
        if (t && t->ColCount() == candidate->rowCount()) {
            tableNode = candidate;
            table = t;
        }
    }
    ASSERT_NE(table, nullptr);
    // The bolt added again has tables of its own: the old one is known by its name from here on.
    const QString ortName = table->OrtName();
    // Walks the tree afresh on each call, since adding the bolt again replaces its rows. The table
    // is recognised by its name in column 1 and its parameters are the children of column 0.
    const auto rowNames = [&] {
        QStringList names;
        QStandardItem* element = frame.GroupNode(TKRConfigForm::gTop)->child(0, 0);
        for (int r = 0; r < element->rowCount(); ++r)
            if (element->child(r, 1)->text() == ortName)
                for (int p = 0; p < element->child(r, 0)->rowCount(); ++p)
                    names.append(element->child(r, 0)->child(p, 0)->text());
        return names;
    };
    const QStringList before = rowNames();
    ASSERT_EQ(before.size(), table->ColCount());
    ASSERT_EQ(before.size(), tableNode->rowCount());
    // The user turns the columns round in the parameter-table window of the class.
    std::vector<int> reversed;
    // With four columns this gives 3, 2, 1, 0: each column gets the place mirrored from the other
    // end.
    for (int c = 0; c < table->ColCount(); ++c)
        reversed.push_back(table->ColCount() - 1 - c);
    // The order is stored for the pair of table name and class, so it applies to each later use of
    // this bolt class and not just to the element in this set.
    AttributeSequenceManager::ChangeAttrSequence(table->OrtName(), kSetBolt, OrderedColumns(reversed), *table);
    // The rows are built when the element is added, so the bolt is added again to take up the new
    // order.
    add(frame, kSetBolt, true);
    QStringList expected = before;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(rowNames(), expected);
    // The rows keep their values and their table.
    QStandardItem* element = frame.GroupNode(TKRConfigForm::gTop)->child(0, 0);
    for (int r = 0; r < element->rowCount(); ++r)
        if (element->child(r, 1)->text() == ortName) {
            QStandardItem* moved = element->child(r, 0);
            EXPECT_NE(moved->child(0, 0)->data(TKRConfigForm::TableRole).value<quintptr>(), 0u);
            // Column 1 holds the plain value and column 2 the displayed one: the translated value,
            // a no-break space and the unit. Comparing the two within a row shows that values
            // moved together with their names.
            EXPECT_EQ(moved->child(0, 2)->text(), TranslateDataString(moved->child(0, 1)->text()) + QChar(0x00A0) +
                                                      QStringLiteral("мм"));
        }
    // The parameter-table window of that table shows its columns in the same order.
    QStandardItem* parameter = nullptr;
    for (int r = 0; r < element->rowCount(); ++r)
        if (element->child(r, 1)->text() == ortName)
            parameter = element->child(r, 0)->child(0, 0);
    ASSERT_NE(parameter, nullptr);
    std::vector<int> tags;
    testing::UserScript user;
    user.When([this] { return FormsOf(&state)->PTForm() && FormsOf(&state)->PTForm()->IsShowing(); },
              [&] {
                  ParamTableForm* window = FormsOf(&state)->PTForm();
                  // Notes the original column numbers in the order in which the window shows them,
                  // then cancels. The window is modal, so this runs while the double click below
                  // has not yet returned.
                  for (int column : window->FilterLayout().ShownInOrder())
                      tags.push_back(window->FilterLayout().ColumnTag(column));
                  window->btnCancelClick();
              });
    frame.ContentDblClick(parameter);
    EXPECT_TRUE(user.Finished());
    ASSERT_EQ(int(tags.size()), int(reversed.size()));
    // Sorted when read from the back means descending from the front, which is the reversed order:
    // for four columns 3, 2, 1, 0.
    EXPECT_TRUE(std::is_sorted(tags.rbegin(), tags.rend())) << tags.front() << " .. " << tags.back();
}

TEST_F(TKRConfigTest, ASetTheServerRefusesIsNeitherAddedToTheTreeNorDeletedFromIt) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetWasher, false);
    frame.SaveTKRConfigAs(QStringLiteral("Первый"));
    const QString first = frame.Model().TKRCode;
    AbstractNode* firstNode = Content::GetNodeByOID(first);
    ASSERT_NE(firstNode, nullptr);
    EXPECT_TRUE(messages.boxes.empty());
    // The index refuses the second set: no node (that would carry the first set's index) joins the tree.
    server->answer = [](int dispid) -> std::optional<bus::Variant> {
        // The failure is tied to this member alone, so whatever the save does before it still
        // succeeds.
        if (dispid == 314)
            throw Error(QStringLiteral("Индекс недоступен"));
        return std::nullopt;
    };
    frame.SaveTKRConfigAs(QStringLiteral("Второй"));
    // The code still names the first set. Had it changed, a later save or delete would act on a
    // class that never became part of the tree.
    EXPECT_EQ(frame.Model().TKRCode, first);
    // The class may have reached the server before the index refused it, so it is searched for by
    // name. If there is one, the content tree must hold no node for its identifier.
    for (const outside::partsserver::PartClass& part : catalog().classes)
        if (part.name == QLatin1String("Второй"))
            EXPECT_EQ(Content::GetNodeByOID(part.oid), nullptr);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "Не удалось сохранить набор.");
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Can't save TKR configuration: ")).size(), 1);
    // Deleting the first set while the server refuses keeps it in the tree and on the server, and says so.
    server->answer = [](int dispid) -> std::optional<bus::Variant> {
        if (dispid == 315)
            throw Error(QStringLiteral("Индекс недоступен"));
        return std::nullopt;
    };
    // Deleting works on the node selected in the browser's tree, so the set page is left first and
    // the first set is selected there.
    frame.tbBackClick();
    TreeItem* item = main.FindNodeByOID(first);
    ASSERT_NE(item, nullptr);
    main.SelectNode(item);
    frame.DeleteTKRConfig();
    EXPECT_NE(Content::GetNodeByOID(first), nullptr);
    EXPECT_NE(main.FindNodeByOID(first), nullptr);
    EXPECT_NE(catalog().findClass(first), nullptr);
    // One box is left from the failed save. The question whether to delete is the second and is
    // answered so that the deletion goes ahead; the failure is the third, at position 2.
    ASSERT_EQ(messages.boxes.size(), 3u);  // the question, then the failure
    EXPECT_TRUE(messages.boxes[2].text.startsWith(QStringLiteral("Не удалось удалить набор: ")))
        << messages.boxes[2].text.toStdString();
    EXPECT_EQ(testing::SessionLogLinesWith(QStringLiteral("Can't to delete TKR configuration. Message: ")).size(), 1);
    // Once the server answers, the set goes from both.
    server->answer = nullptr;
    // The node is looked up and selected again, since the deletion acts on the current selection.
    // This time both the content tree and the catalog must lose the set.
    main.SelectNode(main.FindNodeByOID(first));
    frame.DeleteTKRConfig();
    EXPECT_EQ(Content::GetNodeByOID(first), nullptr);
    EXPECT_EQ(catalog().findClass(first), nullptr);
}

TEST_F(TKRConfigTest, WithoutRightsSetsCanBeNeitherSavedRenamedNorDeleted) {
    // The setting is written before the window is opened, so the browser and the configurator both
    // find it when they set up their controls.
    SettingsStore::User().WriteInteger(QLatin1String(kClientSettingsKey), QStringLiteral("No_TKR_Rights"), 1);
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    EXPECT_FALSE(frame.Controls().Enabled(QStringLiteral("tbSaveTKRConfig")));
    EXPECT_FALSE(frame.Controls().Enabled(QStringLiteral("tbSaveTKRConfigEx")));
    // The restriction has to reach the toolbar buttons and the matching menu entries alike, or one
    // would offer what the other denies.
    for (const char* name : {"tbRenameTKR", "tbDeleteTKR", "PM_RenameConf", "PM_DeleteConf"})
        EXPECT_FALSE(main.Controls().Enabled(QLatin1String(name))) << name;
}

TEST_F(TKRConfigTest, TheParameterTableOfAnElementKeepsTheSetsThreadFixed) {
    MainForm& main = open();
    TKRConfigForm& frame = create(main, kSetBoltJoint);
    add(frame, kSetBolt, true);
    QStandardItem* bolt = frame.GroupNode(TKRConfigForm::gTop)->child(0, 0);
    QStandardItem* parameter = nullptr;
    for (int r = 0; r < bolt->rowCount(); ++r)
        if (bolt->child(r, 0)->text() == QStringLiteral("Основные параметры"))
            parameter = bolt->child(r, 0)->child(0, 0);
    ASSERT_NE(parameter, nullptr);
    // The findings are stored in locals because the window exists only while the script runs; by
    // the time they are checked it has been closed.
    bool diameterLocked = false;
    bool pitchLocked = false;
    bool lengthFree = false;
    testing::UserScript user;
    user.When([this] { return FormsOf(&state)->PTForm() && FormsOf(&state)->PTForm()->IsShowing(); },
              [&] {
                  ParamTableForm* window = FormsOf(&state)->PTForm();
                  // Columns 0 and 1 are the diameter and the pitch, which the set prescribes to
                  // all its parts. Column 2 is the length, which each part may choose for itself.
                  diameterLocked = window->IsFilterLocked(0);
                  pitchLocked = window->IsFilterLocked(1);
                  lengthFree = !window->IsFilterLocked(2);
                  // Tries to put 16 into the locked diameter filter. The checks at the end, with
                  // the diameter still 10 in the model and in the row, show that it had no effect.
                  window->ApplyFilter(0, QStringLiteral("16"));
                  window->btnCancelClick();
              });
    frame.ContentDblClick(parameter);
    EXPECT_TRUE(user.Finished());
    EXPECT_TRUE(diameterLocked);
    EXPECT_TRUE(pitchLocked);
    EXPECT_TRUE(lengthFree);
    // The locked filter took nothing; the cancelled window is gone and the set keeps its diameter.
    EXPECT_EQ(FormsOf(&state)->PTForm(), nullptr);
    EXPECT_EQ(frame.Model().GetPivot()->ThreadDiameter(), 10);
    // The item is the parameter's name in column 0, so the displayed value is reached through its
    // parent, in column 2 of the same row.
    EXPECT_EQ(parameter->parent()->child(0, 2)->text(), QStringLiteral("10") + QChar(0x00A0) + QStringLiteral("мм"));
}

// The configurator with its warnings and the preview drawn, as the user sees it in either document kind.
class TKRConfigPictureTest : public TKRConfigTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TKRConfigPictureTest, PicturesOfTheConfiguratorWithWarningsAndPreviews) {
    const QString document = QLatin1String(GetParam());
    MainForm& main = open(document);
    MainWindow* window = FormsOf(&state)->MainWidget();
    ASSERT_NE(window, nullptr);
    window->resize(1200, 760);
    TKRConfigForm& frame = create(main, kSetBoltApertureJoint);
    add(frame, kSetBolt, true);
    add(frame, kSetWasher, true);
    add(frame, kSetNut, false);
    addHole(frame, kSetHole);
    // Diameter 14 does not fit the bolt, so selecting it brings up its problems. Going back to 10
    // afterwards gives the preview a set that can be drawn.
    frame.DiameterChosen(QStringLiteral("14"));
    frame.ContentSelectionChanged(frame.GroupNode(TKRConfigForm::gTop)->child(0, 0));
    EXPECT_EQ(frame.Warnings().value(0), "Ошибки в выбранном изделии:");
    frame.DiameterChosen(QStringLiteral("10"));
    // The set's tree shows its groups', elements' and parameters' names whole.
    {
        auto* content = window->findChild<QTreeView*>(QStringLiteral("tlTKRContent"));
        ASSERT_NE(content, nullptr);
        window->show();
        ASSERT_TRUE(suite::testing::WaitForExposed(window->windowHandle()));
        QStringList cut;
        // The helper reports cut texts of any column. Only the names in column 0 are promised to
        // be whole, so faults of the other columns are passed over.
        for (const QString& fault : suite::testing::CellTextsNotShown(*content))
            if (fault.contains(QStringLiteral("column 0")))
                cut << fault;
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    }
    // Before it is drawn the preview says which button draws it, on the preview itself.
    auto* label = window->findChild<QLabel*>(QStringLiteral("pbPreview"));
    ASSERT_NE(label, nullptr);
    // The button that draws the preview has a different caption for a drawing than for a model,
    // and the hint has to name the one the user sees.
    const QString button = document == QLatin1String("2D") ? QStringLiteral("«Показать чертеж»") : QStringLiteral("«Показать модель»");
    EXPECT_TRUE(frame.PreviewHint().contains(button)) << frame.PreviewHint().toStdString();
    EXPECT_EQ(label->toolTip(), frame.PreviewHint());
    {
        // Reads the picture on the label rather than the form's preview image. A single pixel that
        // differs from the background is enough to show that the hint has been painted.
        const QImage shown = label->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        bool written = false;
        const QRgb empty = frame.PreviewColor().rgb();
        for (int y = 0; y < shown.height() && !written; ++y)
            for (int x = 0; x < shown.width() && !written; ++x)
                written = shown.pixel(x, y) != empty;
        EXPECT_TRUE(written) << "the empty preview shows its hint";
    }
    // Drawing replaces the hint and switches the button off, since the preview now matches the
    // set.
    frame.btnRepaintPreviewClick();
    EXPECT_TRUE(frame.PreviewHint().isEmpty());
    EXPECT_FALSE(frame.Controls().Enabled(QStringLiteral("btnRepaintPreview")));
    const QImage& preview = frame.Preview();
    ASSERT_FALSE(preview.isNull());
    // Something was drawn on the background.
    bool drawn = false;
    const QRgb background = frame.PreviewColor().rgb();
    // Looks at every second pixel in both directions, a quarter of the image, and stops at the
    // first one that is not background.
    for (int y = 0; y < preview.height() && !drawn; y += 2)
        for (int x = 0; x < preview.width() && !drawn; x += 2)
            drawn = preview.pixel(x, y) != background;
    EXPECT_TRUE(drawn);
    // Back to 14 just before the picture is taken, so that the screenshot shows the warnings as
    // well as the preview area.
    frame.DiameterChosen(QStringLiteral("14"));
    EXPECT_TRUE(window->grab().save(testing::ScreenshotFolder() + QStringLiteral("/FastenerSet-%1.png").arg(document)));
}

// Runs the test for a model and for a drawing. GoogleTest accepts only letters, digits and
// underscores in the names of parameterised cases, so the document's name is passed through
// CaseName.
INSTANTIATE_TEST_SUITE_P(Documents, TKRConfigPictureTest, ::testing::Values("3DSolid", "2D"),
    [](const auto& info) { return suite::testing::CaseName(info.param); });

}  // namespace
}  // namespace quillon
