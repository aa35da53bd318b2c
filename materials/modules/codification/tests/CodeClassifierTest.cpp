// The classifier of materials by code: its start from a code or a location, the choice of objects and its result,
// a second run while one is open, and its picture.

#include "materials/forms/ManagedForm.h"
#include "materials/model/ModelCast.h"
#include "materials/modules/codification/CodeClassifier.h"
#include "materials/modules/codification/Codification.h"
#include "materials/modules/core/ModuleTools.h"
#include "materials/modules/codification/tests/CodificationFixture.h"
#include "platform/testing/RequiredTool.h"

#include <QGuiApplication>
#include <QLabel>
#include <QTableView>
#include <QTreeView>
#include <QWindow>

namespace materials::modulestest {
namespace {

class CodeClassifierTest : public CodificationFixture {
protected:
    // Group "A1" (template of one material table, width 2) with three coded materials "01", "02", "03", and a
    // subgroup "B2".
    CodeClassifierTest() {
        table = Table(Attribute(ctMaterial, QStringLiteral("Марка")), QStringLiteral("Марки"), 2);
        a1 = CodeGroup(QStringLiteral("A1"), QStringLiteral("Стали"), nullptr, Template(QStringLiteral("Марка"), {table}, false));
        b2 = CodeGroup(QStringLiteral("B2"), QStringLiteral("Углеродистые"), a1);
        om::Object* steels = material->partOf();
        coded = {material, Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 45"), steels),
                 Leaf(QStringLiteral("Material"), QStringLiteral("Сталь 60"), steels)};
        for (size_t i = 0; i < coded.size(); ++i) {
            Code(table, coded[i], QStringLiteral("0%1").arg(i + 1));
            TCodificationObject* object = Coded(coded[i], a1);
            ModelCast<TNameAbleObject>(coded[i])->SetCode(object->fullCode());
        }
        uncoded = Leaf(QStringLiteral("Material"), QStringLiteral("Латунь"), steels);
    }
    ~CodeClassifierTest() override { delete GetCodeClassifierForm(*space); }

    // A run of the window in which `steps` act on the shown window before it closes; the first chosen object.
    om::Object* Run(bool select, const QString& start, const std::function<void(TfrmCodification2&)>& steps) {
        TModalRunnerScope runner([&](QDialog& dialog) {
            auto& window = dynamic_cast<TfrmCodification2&>(dialog);
            window.show();
            ProcessEvents();
            steps(window);
            if (window.isVisible()) window.close();
            return window.result();
        });
        return ExecuteCodeClassifier(*space, select, start, 0, nullptr);
    }

    TCodificationTable* table = nullptr;
    TCodificationGroup* a1 = nullptr;
    TCodificationGroup* b2 = nullptr;
    std::vector<om::Object*> coded;
    om::Object* uncoded = nullptr;
};

TEST_F(CodeClassifierTest, ACodeSelectsItsGroupAndTheObjectOfExactlyThatFullCode) {
    Run(true, QStringLiteral("CA102"), [&](TfrmCodification2& w) {
        EXPECT_EQ(w.Logic().CurrentGroup(), a1);
        EXPECT_EQ(w.Logic().FocusedObject(), coded[1]);
        EXPECT_EQ(w.Logic().PathText(), QStringLiteral("Стали\\Сталь 45"));
        EXPECT_TRUE(w.Logic().ActionSelect()->isEnabled());
    });
    // A code of the group path that no object has selects the group only.
    Run(true, QStringLiteral("CA1B2"), [&](TfrmCodification2& w) {
        EXPECT_EQ(w.Logic().CurrentGroup(), b2);
        EXPECT_EQ(w.Logic().FocusedObject(), nullptr);
        EXPECT_FALSE(w.Logic().ActionSelect()->isEnabled());
    });
}

TEST_F(CodeClassifierTest, AQuotedCodeIsComparedAsItStandsAndSelectsNoObject) {
    // Spliced into the expression the text would compare the full code with 'A1' or be always true.
    Run(true, QStringLiteral("CA1' or 'x'='x"), [&](TfrmCodification2& w) {
        EXPECT_EQ(w.Logic().CurrentGroup(), a1);
        EXPECT_EQ(w.Logic().FocusedObject(), nullptr);
    });
}

TEST_F(CodeClassifierTest, ALocationStartsAtItsObjectAndAnUncodedOneOpensWithoutSelection) {
    Run(false, QStringLiteral("L") + TextOf(coded[2], u"simpleLocation"), [&](TfrmCodification2& w) {
        EXPECT_EQ(w.Logic().FocusedObject(), coded[2]);
        EXPECT_FALSE(w.Logic().ActionSelect()->isVisible());
    });
    Run(false, QStringLiteral("L") + TextOf(uncoded, u"simpleLocation"), [&](TfrmCodification2& w) {
        EXPECT_EQ(w.Logic().CurrentGroup(), nullptr);
        EXPECT_EQ(w.Logic().FocusedObject(), nullptr);
    });
}

TEST_F(CodeClassifierTest, ThreeChosenRowsAnswerTheFirstAndTheResultHoldsAll) {
    om::Object* first = Run(true, QStringLiteral("CA101"), [&](TfrmCodification2& w) {
        w.Grid()->selectAll();
        ProcessEvents();
        w.Logic().ActionSelect()->trigger();
    });
    EXPECT_EQ(first, coded[0]);
    EXPECT_EQ(GetCodeClassifierForm(*space)->Logic().Result().size(), 3u);
    // Leaving with "Выход" after that choice empties the result.
    EXPECT_EQ(Run(true, QString(), [&](TfrmCodification2& w) { w.Logic().ActionExit()->trigger(); }), nullptr);
    EXPECT_TRUE(GetCodeClassifierForm(*space)->Logic().Result().empty());
}

TEST_F(CodeClassifierTest, ASecondRunWhileTheWindowIsOpenAnswersNothingAndLeavesItOpen) {
    Run(true, QStringLiteral("CA101"), [&](TfrmCodification2& w) {
        EXPECT_EQ(ExecuteCodeClassifier(*space, true, QStringLiteral("CA102"), 0, nullptr), nullptr);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Logic().FocusedObject(), coded[0]);
    });
}

// The window goes with the catalog space it was made for, even while it runs: the run then answers no choice.
TEST_F(CodeClassifierTest, ACatalogSpaceEndingWhileItsWindowRunsLeavesNoChoice) {
    auto own = std::make_unique<TCatalogSpace>(*system);
    size_t chosen = 0;
    TModalRunnerScope runner([&](QDialog& dialog) {
        auto& window = dynamic_cast<TfrmCodification2&>(dialog);
        window.show();
        ProcessEvents();
        window.Logic().ActionSelect()->trigger();
        chosen = window.Logic().Result().size();
        own.reset();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(ExecuteCodeClassifier(*own, true, QStringLiteral("CA102"), 0, nullptr), nullptr);
    EXPECT_EQ(chosen, 1u) << "a choice was made before the space ended";
    EXPECT_EQ(own, nullptr);
    EXPECT_TRUE(SingleWindowSlot<TfrmCodification2>().isNull()) << "the window went with its space";
    bool reopened = false;
    EXPECT_EQ(Run(true, QStringLiteral("CA101"), [&](TfrmCodification2& w) {
                  reopened = true;
                  w.Logic().ActionSelect()->trigger();
              }),
              coded[0]);
    EXPECT_TRUE(reopened) << "the next run opens again";
}

TEST_F(CodeClassifierTest, SortingByNameRebuildsTheTreeAndKeepsTheGroup) {
    Run(false, QStringLiteral("CA1B2"), [&](TfrmCodification2& w) {
        w.Logic().ActionSortByName()->trigger();
        ProcessEvents();
        EXPECT_EQ(w.Tree()->model(), &w.Logic().Tree());
        const QModelIndex root = w.Logic().Tree().index(0, 0);
        EXPECT_EQ(w.Logic().Tree().TextAt(root), QStringLiteral("Стали - A1"));
        EXPECT_EQ(w.Logic().Tree().ObjectAt(w.Tree()->currentIndex()), b2);
    });
}

TEST_F(CodeClassifierTest, TheWindowShowsGroupsObjectsAndTheState) {
    Run(true, QStringLiteral("CA102"), [&](TfrmCodification2& w) {
        w.resize(820, 480);
        ProcessEvents();
        EXPECT_EQ(w.Logic().Objects().Count(), 3);
        EXPECT_EQ(w.Logic().Objects().CellText(1, 0), QStringLiteral("A102"));
        EXPECT_EQ(w.PathLabel()->text(), QStringLiteral("Стали\\Сталь 45"));
        w.grab().save(QStringLiteral(SUITE_MODULES_SHOT_DIR "/code-classifier.png"));
    });
}

// The caller's window is an X11 window: on an X server of the test's own.
class CodeClassifierOnDisplay : public CodeClassifierTest {};

TEST_F(CodeClassifierOnDisplay, OpenedForAnotherProgramTheWindowStaysAboveThatProgramsWindow) {
    SUITE_REQUIRE_DISPLAY();
    QWindow caller;
    caller.create();
    WId above = 0;
    {
        TModalRunnerScope runner([&](QDialog& dialog) {
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.show();
            ProcessEvents();
            if (QWindow* parent = dialog.windowHandle()->transientParent()) above = parent->winId();
            dialog.close();
            return dialog.result();
        });
        ExecuteCodeClassifier(*space, true, QString(), qint64(caller.winId()), nullptr);
    }
    EXPECT_EQ(above, caller.winId());
    // The window serves the next caller free of this one.
    EXPECT_EQ(GetCodeClassifierForm(*space)->windowHandle()->transientParent(), nullptr);
}

}  // namespace
}  // namespace materials::modulestest
