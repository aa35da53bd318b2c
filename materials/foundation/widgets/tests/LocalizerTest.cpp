/*
 * Drives translation from single strings up to whole windows. Several cases plug in MarkingModule,
 * which puts "*" before a text and records the call, so a case sees both whether a text was
 * translated and under which names. Most localizers here are local objects, but the first and last
 * cases use the one installed for the process. Registered resource strings and their current
 * section are shared by the process too, so a case that changes the section has to reset it.
 */
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/widgets/DefaultLocalizer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

#include "materials/foundation/widgets/tests/WidgetTestApplication.h"
#include "materials/foundation/tests/FoundationTestPrinters.h"

using namespace materials;

namespace {

// One recorded call. MarkingModule fills it by position, so the order of the fields must match the
// order of the module's parameters.
struct TranslateCall {
    QString Text, Section, ItemName, ClassName, PropName;
};

// A translation module that marks every text it translates and records the call.
TExternalLocalizer::TModule MarkingModule(std::vector<TranslateCall>& calls) {
    // The module keeps a reference to the caller's vector, which must live for as long as the
    // module can still be asked for a translation.
    TExternalLocalizer::TModule module;
    module.Translate = [&calls](const QString& text, const QString& section, const QString& itemName,
                                const QString& className, const QString& propName) {
        calls.push_back({text, section, itemName, className, propName});
        return QStringLiteral("*") + text;
    };
    return module;
}

constexpr TResourceString rsLocalizerTestFirst{"Первый текст"};
// Never passed to RegisterResourceString, so it has no section and comes back untranslated even
// when a module is loaded.
constexpr TResourceString rsLocalizerTestUnregistered{"Не зарегистрирован"};
constexpr TResourceString rsLocalizerTestCurrent{"В текущем разделе"};

}  // namespace

TEST(LocalizerTest, WithoutSourcesEveryTextComesBackUnchanged) {
    // Installs a fresh localizer, so nothing set on an earlier one plays a part.
    InstallDefaultLocalizer();
    EXPECT_EQ(GetLocalizer()->TranslateString(QStringLiteral("Велмира"), QStringLiteral("application.title")),
              QStringLiteral("Велмира"));
    // Without arguments the placeholders %1 and %2 stay in the text.
    EXPECT_EQ(Tr(QStringLiteral("Найдено %1 из %2"), QStringLiteral("frmSearch")), QStringLiteral("Найдено %1 из %2"));
    EXPECT_EQ(GetLocalizer()->BoolToText(true), QStringLiteral("Да"));
    EXPECT_EQ(GetLocalizer()->BoolToText(false), QStringLiteral("Нет"));
    EXPECT_EQ(Tr(rsLocalizerTestUnregistered), QStringLiteral("Не зарегистрирован"));
}

TEST(LocalizerTest, EmptyTextNeverReachesASource) {
    TCustomLocalizer localizer;
    std::vector<TranslateCall> calls;
    localizer.External.SetModule(MarkingModule(calls));
    EXPECT_EQ(localizer.TranslateString(QString(), QStringLiteral("s")), QString());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(localizer.TranslateString(QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("i"),
                                        QStringLiteral("c"), QStringLiteral("p")),
              QStringLiteral("*a"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Section, QStringLiteral("s"));
    // With this option the text comes back without the star although the module is still set.
    localizer.Settings.Options = TLocalizerSettings::optSkipRuntimeStrings;
    EXPECT_EQ(localizer.TranslateString(QStringLiteral("a"), QStringLiteral("s")), QStringLiteral("a"));
}

TEST(LocalizerTest, DictionaryAndTheUntranslatedModes) {
    TCustomLocalizer localizer;
    localizer.Dictionary.Add(QStringLiteral("Open"), QStringLiteral("menu"), QStringLiteral("Открыть"));
    // Differs from the entry above in letter case and section, and both are kept. Lookup ignores
    // case in the text but not in the section, so "File" finds nothing.
    localizer.Dictionary.Add(QStringLiteral("OPEN"), QStringLiteral("file"), QStringLiteral("Открыть файл"));
    EXPECT_EQ(localizer.Dictionary.Lookup(QStringLiteral("open"), QStringLiteral("file")), QStringLiteral("Открыть файл"));
    EXPECT_EQ(localizer.Dictionary.Lookup(QStringLiteral("open"), QStringLiteral("File")), QString());
    // Inactive until named.
    EXPECT_EQ(localizer.TranslateString(QStringLiteral("Open"), QString()), QStringLiteral("Open"));
    // Naming the dictionary is what switches it on; the same entries gave no translation just
    // before.
    localizer.Dictionary.Name = QStringLiteral("ru");
    // With no section the text alone decides, and of the two entries the one added first is taken.
    EXPECT_EQ(localizer.TranslateString(QStringLiteral("open"), QString()), QStringLiteral("Открыть"));

    struct ModeCase { unsigned char mode; const char* expected; };
    // "Save" is not in the dictionary, so the mode alone decides: 0 gives an empty text, 1 the
    // text itself, 2 one fill character for each of its four letters, and 3 the pattern with %s
    // replaced by the text.
    for (const ModeCase c : {ModeCase{0, ""}, ModeCase{1, "Save"}, ModeCase{2, "####"}, ModeCase{3, "<Save>"}}) {
        localizer.Settings.Mode = c.mode;
        localizer.Settings.FillChar = QLatin1Char('#');
        localizer.Settings.Pattern = QStringLiteral("<%s>");
        EXPECT_EQ(localizer.TranslateString(QStringLiteral("Save"), QString()), QString::fromLatin1(c.expected))
            << int(c.mode);
    }
}

TEST(LocalizerTest, ResourceTextsTranslateUnderTheirFirstRegisteredSection) {
    RegisterResourceString(rsLocalizerTestFirst, QStringLiteral("UnitA"));
    // A second registration does not move the text; it stays under "UnitA".
    RegisterResourceString(rsLocalizerTestFirst, QStringLiteral("UnitB"));
    EXPECT_EQ(ResourceStringSection(rsLocalizerTestFirst), QStringLiteral("UnitA"));
    // The current section applies to registrations that name none. It is cleared again below so
    // that later ones do not land under "UnitC".
    SetResourceStringSection(QStringLiteral("UnitC"));
    RegisterResourceString(rsLocalizerTestCurrent);
    SetResourceStringSection(QString());
    EXPECT_EQ(ResourceStringSection(rsLocalizerTestCurrent), QStringLiteral("UnitC"));
    EXPECT_EQ(ResourceStringSection(rsLocalizerTestUnregistered), QString());

    TCustomLocalizer localizer;
    std::vector<TranslateCall> calls;
    localizer.External.SetModule(MarkingModule(calls));
    EXPECT_EQ(localizer.TranslateResourceString(rsLocalizerTestFirst), QStringLiteral("*Первый текст"));
    ASSERT_EQ(calls.size(), 1u);
    // All resource strings share this section for the module, and the section they were registered
    // under is passed as the item name.
    EXPECT_EQ(calls[0].Section, QStringLiteral("resourcestring"));
    EXPECT_EQ(calls[0].ItemName, QStringLiteral("UnitA"));
    EXPECT_EQ(localizer.TranslateResourceString(rsLocalizerTestUnregistered), QStringLiteral("Не зарегистрирован"));
    // The words for yes and no pass through the module as well.
    EXPECT_EQ(localizer.BoolToText(true), QStringLiteral("*Да"));
}

TEST(LocalizerTest, ExternalModuleIsAskedOnlyWhileLoaded) {
    TExternalLocalizer external;
    int viewerCalls = 0;
    int doneCalls = 0;
    external.ShowViewer(nullptr);  // nothing loaded: nothing happens
    TExternalLocalizer::TModule module;
    // Returns the text as it is, since this case only counts calls.
    module.Translate = [](const QString& t, const QString&, const QString&, const QString&, const QString&) { return t; };
    module.ShowViewer = [&viewerCalls](QObject*) { ++viewerCalls; };
    module.Done = [&doneCalls] { ++doneCalls; };
    external.SetModule(module);
    external.ShowViewer(nullptr);
    external.Unload();
    external.ShowViewer(nullptr);
    // Of the three calls only the one between SetModule and Unload reaches the module.
    EXPECT_EQ(viewerCalls, 1);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(external.IsLoaded());
}

TEST(LocalizerTest, RulesMatchNamesWithoutCaseAndDerivedClasses) {
    WidgetTestApplication();
    TLocalizeItemList list;
    // Add returns the index of the rule. The same name in another letter case is the same rule, so
    // the next call gives 0 again instead of adding a second one.
    EXPECT_EQ(list.Add(QStringLiteral("Text"), QStringLiteral("QAbstractButton")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("text"), QStringLiteral("QAbstractButton")), 0);
    EXPECT_EQ(list.Add(QStringLiteral("Text"), QString()), 0);  // every class: the first rule of the name
    QPushButton button;
    QLabel label;
    EXPECT_TRUE(list.Contains(QStringLiteral("TEXT"), &button));
    // A label is not a button, so the rule does not cover it. This also shows that the Add with an
    // empty class did not widen the rule to every class.
    EXPECT_FALSE(list.Contains(QStringLiteral("text"), &label));
    // With a null object the name alone is compared. The cast tells the compiler which overload is
    // meant.
    EXPECT_EQ(list.IndexOf(QStringLiteral("text"), static_cast<const QObject*>(nullptr)), 0);

    TDefaultLocalizer localizer;
    QComboBox combo;
    QToolBar bar;
    EXPECT_TRUE(localizer.Components.CanLocalizeProperty(QStringLiteral("text"), &label));
    EXPECT_TRUE(localizer.Components.CanLocalizeProperty(QStringLiteral("windowTitle"), &label));
    // A property that no rule includes is not translated, so tool tips stay as they are.
    EXPECT_FALSE(localizer.Components.CanLocalizeProperty(QStringLiteral("toolTip"), &label));
    EXPECT_FALSE(localizer.Components.CanLocalizeProperty(QStringLiteral("objectName"), &label));
    EXPECT_FALSE(localizer.Components.CanLocalizeProperty(QStringLiteral("currentText"), &combo));
    // The same property is allowed for the label above; the exclusion for the class QToolBar wins
    // over the general inclusion.
    EXPECT_FALSE(localizer.Components.CanLocalizeProperty(QStringLiteral("windowTitle"), &bar));
}

TEST(LocalizerTest, WindowIsWalkedWithItsRulesAndExclusions) {
    WidgetTestApplication();
    TDefaultLocalizer localizer;
    std::vector<TranslateCall> calls;
    localizer.External.SetModule(MarkingModule(calls));

    QWidget window;
    window.setObjectName(QStringLiteral("frmMaterial"));
    window.setWindowTitle(QStringLiteral("Материал"));
    auto* frame = new QWidget(&window);
    frame->setObjectName(QStringLiteral("frameProps"));
    // The padding shows that texts are trimmed before they are looked up.
    auto* label = new QLabel(QStringLiteral("  Имя  "), frame);
    label->setObjectName(QStringLiteral("lblName"));
    auto* blank = new QLabel(QStringLiteral("   "), &window);
    auto* button = new QPushButton(QStringLiteral("Закрыть"), &window);
    auto* combo = new QComboBox(&window);
    // An editable combo box holds a line edit of its own, whose text the walk must leave alone.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("Сталь"));
    auto* action = new QAction(QStringLiteral("Удалить"), &window);
    auto* actionButton = new QToolButton(&window);
    // The button now takes its text from the action, so translating both would put two stars on
    // it.
    actionButton->setDefaultAction(action);
    auto* excluded = new QGroupBox(QStringLiteral("Группа"), &window);
    auto* insideExcluded = new QLabel(QStringLiteral("Внутри"), excluded);
    // Excluding a component also keeps the walk out of its children, so the label inside stays
    // untouched.
    localizer.Components.ExcludeComponent(excluded);
    auto* tabs = new QTabWidget(&window);
    // Made without a parent because addTab takes the page over into the tab widget.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCommon"));
    tabs->addTab(page, QStringLiteral("Общие"));

    localizer.LocalizeComponent(&window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("*Материал"));
    EXPECT_EQ(label->text(), QStringLiteral("*Имя"));
    // A text of blanks only is empty after trimming, so it is neither translated nor shortened.
    EXPECT_EQ(blank->text(), QStringLiteral("   "));
    EXPECT_EQ(button->text(), QStringLiteral("*Закрыть"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Сталь"));
    EXPECT_EQ(action->text(), QStringLiteral("*Удалить"));
    EXPECT_EQ(actionButton->text(), QStringLiteral("*Удалить"));  // shown from the action, translated once
    EXPECT_EQ(excluded->title(), QStringLiteral("Группа"));
    EXPECT_EQ(insideExcluded->text(), QStringLiteral("Внутри"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("*Общие"));

    // The recorded text is the trimmed one, so the search uses it without the padding.
    const auto labelCall = std::find_if(calls.begin(), calls.end(), [](const TranslateCall& c) {
        return c.Text == QStringLiteral("Имя");
    });
    ASSERT_NE(labelCall, calls.end());
    // The section is the name of the window, not that of the frame that directly holds the label.
    EXPECT_EQ(labelCall->Section, QStringLiteral("frmMaterial"));
    EXPECT_EQ(labelCall->ItemName, QStringLiteral("lblName"));
    EXPECT_EQ(labelCall->ClassName, QStringLiteral("QLabel"));
    EXPECT_EQ(labelCall->PropName, QStringLiteral("text"));
    // The window itself is the exception: its own texts do not go under its name.
    EXPECT_EQ(TCustomLocalizer::GetSection(&window), QStringLiteral("Form captions"));
    EXPECT_EQ(TCustomLocalizer::GetItemName(nullptr), QString());
}

TEST(LocalizerTest, PropertiesAndActionsSetAtRunTime) {
    WidgetTestApplication();
    TDefaultLocalizer localizer;
    std::vector<TranslateCall> calls;
    localizer.External.SetModule(MarkingModule(calls));
    QWidget window;
    window.setObjectName(QStringLiteral("frmMain"));
    auto* label = new QLabel(&window);
    localizer.TranslateProperty(label, "text", QStringLiteral(" Найдено "));
    EXPECT_EQ(label->text(), QStringLiteral("* Найдено "));  // run-time values are not trimmed
    auto* action = new QAction(&window);
    localizer.TranslateAction(action, QStringLiteral("Обновить"));
    // The tool tip follows the translated text; QAction derives one from the text when none was
    // set.
    EXPECT_EQ(action->toolTip(), QStringLiteral("*Обновить"));

    localizer.Components.ExcludeComponent(label);
    // For an excluded component the call does nothing at all, so the label keeps its earlier text
    // instead of taking the new one untranslated.
    localizer.TranslateProperty(label, "text", QStringLiteral("Другой"));
    EXPECT_EQ(label->text(), QStringLiteral("* Найдено "));
    // The label is still excluded, yet with this option the new value is set, only without
    // translation. The option therefore takes effect before the exclusion is looked at.
    localizer.Settings.Options = TLocalizerSettings::optSkipComponents;
    localizer.TranslateProperty(label, "text", QStringLiteral("Другой"));
    EXPECT_EQ(label->text(), QStringLiteral("Другой"));
}

TEST(LocalizerTest, UnitsRegisterTheirTextsUnderTheirSectionsAtLoad) {
    // Held by unique_ptr because SetLocalizer takes ownership. The module is set before the move,
    // since the pointer is empty afterwards.
    auto marking = std::make_unique<TDefaultLocalizer>();
    std::vector<TranslateCall> calls;
    marking->External.SetModule(MarkingModule(calls));
    SetLocalizer(std::move(marking));
    // Stands in for real message boxes, so ConfirmDelete opens no window and its question can be
    // read back.
    TScriptedMessageService service;
    TMessageServiceScope scope(service);

    EXPECT_EQ(GetModeCaption(emInsert), QStringLiteral("*Добавление"));
    EXPECT_EQ(PropTypeText(ptBoolean), QStringLiteral("*логическое"));
    // An empty name gives the bare question with nothing inserted.
    ConfirmDelete(QString());
    EXPECT_EQ(service.Last().Text, QStringLiteral("*Удалить?"));

    // Maps each recorded text to the item name it came with, which for resource strings is the
    // section of its unit.
    std::map<QString, QString> sections;
    for (const TranslateCall& call : calls) {
        EXPECT_EQ(call.Section, QStringLiteral("resourcestring"));
        sections[call.Text] = call.ItemName;
    }
    // A text that was never recorded gives an empty name here, so a missing call fails the
    // comparison.
    EXPECT_EQ(sections[QStringLiteral("Добавление")], QStringLiteral("CommonDefs"));
    EXPECT_EQ(sections[QStringLiteral("логическое")], QStringLiteral("PropDefCommon"));
    EXPECT_EQ(sections[QStringLiteral("Удалить?")], QStringLiteral("DialogTools"));
    // The installed localizer refers to the local vector through its module, so it has to be taken
    // out before the case ends.
    SetLocalizer(nullptr);
}
