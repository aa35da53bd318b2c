// The browser window's insertion through the host's plug-in library and the insertion test run of the page
// "Тестирование" (test mode): every class of the catalog (or of the selected branch) is fetched, its typo-sizes
// are stepped through, their methods asked for, inserted into the host's document and checked by the host's
// validator; every problem goes to the run's log.

#include "quillon/ui/HostPlugin.h"
#include "quillon/ui/MainForm.h"

#include "quillon/component/Content.h"
#include "quillon/component/InstanceHolder.h"
#include "quillon/component/KeyArguments.h"
#include "quillon/component/ParamTable.h"
#include "quillon/component/SessionState.h"
#include "quillon/component/TreeNodes.h"

#include "quillon/core/ClientFunctions.h"
#include "quillon/core/SystemLog.h"

#include "outside/bosimple/ResponseXml.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace quillon {

namespace {

// The run's own log file in the session's log folder.
const QString kTestLogFile = QStringLiteral("NX_Testlog.txt");
// The reference database beside the component.
const QString kEtalonsFile = QStringLiteral("Etalons.db");

// Request bits of the check options.
struct CheckOption {
    const char* name;
    // The bits are distinct powers of two, so RequestedChecks can simply add them up.
    int bit;
};
// These are the bits of the question, and those of the answer differ: CBCheckBuild is asked for
// with 2, while ResultFlagTexts reports its failure with 1.
constexpr CheckOption kCheckOptions[] = {
    {"CBCheckMIP", 1}, {"CBCheckBuild", 2}, {"CBAddStandart", 4}, {"CBOverwriteStandart", 8},
    {"CBCheckGeometry", 16}, {"cbCheckFileNames", 32},
};

// Options that make sense only with another one ticked.
struct DependentOption {
    const char* option;
    const char* dependsOn;
};
// No control named on the right also stands on the left, so one pass settles all of them in any
// order.
constexpr DependentOption kDependentOptions[] = {
    {"CBOverwriteStandart", "CBAddStandart"},
    {"CBDeleteFromCashModels", "cbSaveToOtherFormats"},
    {"SEMinMass", "CBCheckMass"},
    {"SEMaxMass", "CBCheckMass"},
};

// Climbs only while the parent carries a node, so the result is the highest item below a parent
// without one. Null gives null.
TreeItem* topAncestor(TreeItem* item) {
    while (item && item->Parent() && item->Parent()->Node)
        item = item->Parent();
    return item;
}

// The search starts at the parent, so an item does not lie below itself.
bool liesBelow(const TreeItem* item, const TreeItem* root) {
    for (const TreeItem* up = item ? item->Parent() : nullptr; up; up = up->Parent())
        if (up == root)
            return true;
    return false;
}

// The key-argument table with the most real-valued columns (the first of equals); empty without tables.
QString tableToTest(const InstanceHolder& holder) {
    QString name;
    // Starting at -1 lets a table without real-valued columns win when there is nothing better.
    // With 1, 3 and 3 such columns the second table is taken, because only a higher count replaces
    // the best.
    int best = -1;
    for (int t = 0; t < holder.PTCount(); ++t) {
        const ParamTable& table = holder.GetPT(t);
        int reals = 0;
        for (int col = 0; col < table.ColCount(); ++col)
            if (table.GetColValueType(col) == ctReal)
                ++reals;
        if (reals > best) {
            best = reals;
            name = table.OrtName();
        }
    }
    return name;
}

InstanceHolder* holderOf(TreeItem* item) {
    auto* part = item ? dynamic_cast<AbstractPartNode*>(item->Node) : nullptr;
    return part ? part->GetInstanceHolder() : nullptr;
}

// The values of a table row, each followed by ";" and the last ";" made ")".
QString rowValues(const ParamTable& table, const PTRow& row) {
    // The opening bracket comes from the caller's text: values 10 and 20 give "10;20)", and a
    // table without columns gives just ")".
    QString text;
    for (int col = 0; col < table.ColCount(); ++col)
        text += row.GetInternalValue(col) + QLatin1Char(';');
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text + QLatin1Char(')');
}

}  // namespace

// The bits of the validator's answer, each with the option under which it is reported. An option
// may own several bits, and the table's order is the order of the log lines.
const std::vector<MainForm::ResultFlagText>& MainForm::ResultFlagTexts() {
    static const std::vector<ResultFlagText> texts = {
        {1, "CBCheckBuild", "Ошибка в модели"},
        {4, "CBCheckMIP", "Нет эталона"},
        {2, "CBCheckMIP", "Несоответсвие МЦХ"},
        {8, "CBCheckGeometry", "Нет Plane"},
        {16, "CBCheckGeometry", "Нет Axis"},
        {32, "CBCheckGeometry", "Не погашена вспомогательная геометрия"},
        {64, "CBCheckGeometry", "Лишний объект спецификации"},
        {128, "cbCheckFileNames",
         "Неверное имя файла модели. Имя должно начинаться с \"Norvex_\" и содержать в себе символы латиницы и "
         "символы <_>  и <-> (подчеркивание и минус)"},
    };
    return texts;
}

// An option counts only when it is both ticked and enabled. With CBCheckBuild and CBCheckGeometry
// on, the result is 2 + 16 = 18.
int MainForm::RequestedChecks() const {
    int bits = 0;
    for (const CheckOption& option : kCheckOptions)
        if (controls_.Checked(QLatin1String(option.name)) && controls_.Enabled(QLatin1String(option.name)))
            bits += option.bit;
    return bits;
}

QString MainForm::WrongMassLine(double mass, const QString& rowText) {
    return QStringLiteral(" WRONG MASS= ") + QString::asprintf("%8.8f", mass) + QStringLiteral("    ") +
           QStringLiteral(" ") + rowText;
}

void MainForm::SetTestParamChecked(int index, bool checked) {
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (index < 0 || std::size_t(index) >= testParams_.size())
        return;
    testParams_[std::size_t(index)].Checked = checked;
}

void MainForm::SetTestOption(const QString& name, bool checked) {
    controls_.SetChecked(name, checked);
    // Ticking one option can enable others, so the dependencies are worked out again after every
    // change.
    UpdateTestOptionDependencies();
}

// A dependent option is available only while its master is ticked and enabled. Losing the master
// also unticks it, so ticking the master again does not bring the old tick back.
void MainForm::UpdateTestOptionDependencies() {
    for (const DependentOption& dependent : kDependentOptions) {
        const QString name = QLatin1String(dependent.option);
        const bool enabled = controls_.Checked(QLatin1String(dependent.dependsOn)) &&
                             controls_.Enabled(QLatin1String(dependent.dependsOn));
        controls_.SetEnabled(name, enabled);
        if (!enabled)
            controls_.SetChecked(name, false);
    }
}

// --- The host's plug-in library --------------------------------------------------------------------------------

HostPluginLibrary* MainForm::VantrelPluginHandle() {
    // Loads the library on first need and reuses it while it stays loaded. The test run unloads it
    // at its end, after which the next call loads it again.
    if (plugin_ && plugin_->Loaded())
        return plugin_.get();
    if (!fSISystemState)
        return nullptr;
    if (!plugin_)
        plugin_ = std::make_unique<HostPluginLibrary>();
    if (!plugin_->Load(fSISystemState->InstrumentDllPath)) {
        // Each call tries to load again, but the failure is logged only once, so that a run does
        // not fill the log with the same warning.
        if (!pluginTried_)
            SystemLogWarning(QStringLiteral("Host plug-in library not loaded: ") + plugin_->ErrorText());
        pluginTried_ = true;
        return nullptr;
    }
    return plugin_.get();
}

// Returns 0 when the library inserted the response, 1 when there is no library and 3 when the
// insertion failed. The outputs are reset first, so they hold defined values on every path.
int MainForm::InsertToVantrel(void*& document, void*& part, int& errCode, QString& errMessage) {
    document = nullptr;
    part = nullptr;
    errCode = 0;
    errMessage.clear();
    HostPluginLibrary* library = VantrelPluginHandle();
    if (!library)
        return 1;
    const QString xml = FResponse ? outside::bosimple::WriteResponseXml(*FResponse) : QString();
    return library->InsertToCad(xml, document, part, errCode, errMessage) ? 0 : 3;
}

// Returns 1 without a library, otherwise the library's own result unchanged.
int MainForm::ReopenVantrelActiveDocument(int docCode) {
    HostPluginLibrary* library = VantrelPluginHandle();
    if (!library)
        return 1;
    const int result = library->CloseOpenDocument(docCode);
    const QString line = Tr(QStringLiteral("Активный документ переоткрыт"));
    SystemLogEvent(line, QStringLiteral("AutoTest.log"));
    addTestProgress(line);
    return result;
}

// --- The table to test ----------------------------------------------------------------------------------------

QString MainForm::GetTestOrt2(TreeItem* node) const {
    // Only looks the name up: unlike GetTestOrt it changes neither TestedOrtName nor the tree.
    // Empty without a holder.
    const InstanceHolder* holder = holderOf(node);
    return holder ? tableToTest(*holder) : QString();
}

// Chooses the table to test, focuses its row in the parameter tree and, if asked, lists its
// columns as test parameters. The tree must already show this class, because the row is found by
// its table pointer.
void MainForm::GetTestOrt(bool setCheckParams) {
    TestedOrtName.clear();
    // A favourite stands for the class it opened.
    InstanceHolder* holder = holderOf(FirstSelected());
    if (!holder)
        holder = instantizedHolder();
    if (!holder)
        return;
    TestedOrtName = tableToTest(*holder);
    ParamTable* table = holder->GetPTByOrtName(TestedOrtName);
    for (int i = 0; i < params_.Root().ChildCount(); ++i)
        if (params_.Root().ChildRow(i)->Table == table) {
            emit ParamRowFocused(params_.Root().ChildRow(i));
            break;
        }
    // The run passes false here, so that the ticks the user has set are kept from class to class.
    if (!setCheckParams)
        return;
    testParams_.clear();
    for (int col = 0; table && col < table->ColCount(); ++col)
        testParams_.push_back({table->GetColName(col), true});
    emit TestParamsChanged();
}

// --- The run ------------------------------------------------------------------------------------------------------

void MainForm::testLog(const QString& line) {
    // The log file gets the text of the selected tree item in front of the line, so the class
    // under test must be the selected one. The progress list gets the line alone.
    const TreeItem* item = FirstSelected();
    SystemLogEvent((item ? item->Text : QString()) + QString(14, QLatin1Char(' ')) + line, kTestLogFile);
    addTestProgress(line);
}

// The selection serves as the cursor of the run: the search begins just after the selected item,
// so with the item at index 4 selected it starts at 5. A selection that is not in the list starts
// it from the top. Null means that no class is left.
TreeItem* MainForm::nextTestNode(TreeItem* root) const {
    // Read anew on each call, so items that have joined the tree since the last step are found
    // too.
    const std::vector<TreeItem*> all = tree_.AllItems();
    const TreeItem* current = FirstSelected();
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == current) {
            start = i + 1;
            break;
        }
    for (std::size_t i = start; i < all.size(); ++i) {
        TreeItem* item = all[i];
        if (!item->Node || IsFolderType(item->Node->NodeType()))
            continue;
        if (root && !liesBelow(item, root))
            continue;
        return item;
    }
    return nullptr;
}

// Also releases the pause button, so neither the start nor the end of a run leaves it pressed.
void MainForm::setTestRunControls(bool running) {
    controls_.SetEnabled(QStringLiteral("btnTest"), !running);
    controls_.SetEnabled(QStringLiteral("gbTestSettings"), !running);
    controls_.SetEnabled(QStringLiteral("btnStop"), running);
    controls_.SetEnabled(QStringLiteral("btnPauseTest"), running);
    controls_.SetChecked(QStringLiteral("btnPauseTest"), false);
}

void MainForm::btnStopClick() {
    // Set before the controls change: the change of btnStop wakes a paused run, which must then
    // find the flag already set. The run itself ends only when its loops next test the flag.
    StOOOOp = true;
    controls_.SetEnabled(QStringLiteral("btnStop"), false);
    // The button may come back before the run has ended, because testRunning_ turns a second start
    // away until then.
    controls_.SetEnabled(QStringLiteral("btnTest"), true);
}

void MainForm::btnPauseTestClick() {
    // The run holds between rows while the button is down and goes on when it comes up again.
    controls_.SetChecked(QStringLiteral("btnPauseTest"), !controls_.Checked(QStringLiteral("btnPauseTest")));
}

void MainForm::lbSelectedClick() {
    addTestProgress(controls_.Text(QStringLiteral("lbSelected")));
}

// Goes through the classes one by one, moving the tree selection along, and hands each class's
// table to testRunRows. Events are processed between rows, so the method can be called while it is
// still running; testRunning_ guards against that.
void MainForm::btnTestClick() {
    if (!fSISystemState || testRunning_)
        return;
    SISystemState& state = *fSISystemState;
    StOOOOp = false;
    testCounters_ = {};
    qint64 rowTotal = 0;
    qint64 lastRows = 0;
    TreeItem* root = nullptr;
    if (testSettings_.WhatTest == 1) {
        root = FirstSelected();
        if (!root)
            return;
        std::vector<TreeItem*> branch{root};
        // The list grows while it is walked, so it is indexed: an iterator would not survive a
        // push_back that reallocates. Each item is expanded before its children are read.
        for (std::size_t i = 0; i < branch.size(); ++i) {
            SetExpanded(branch[i], true);
            for (int c = 0; c < branch[i]->ChildCount(); ++c)
                branch[i]->Child(c)->HasChildren() ? branch.push_back(branch[i]->Child(c)) : void();
        }
    } else {
        for (TreeItem* item : tree_.AllItems())
            if (item->HasChildren())
                SetExpanded(item, true);
        if (tree_.IsEmpty())
            return;
        SelectNode(tree_.Top(0));
    }
    // Set only after the early returns, so a start that finds nothing to test leaves the controls
    // as they are.
    testRunning_ = true;
    setTestRunControls(true);
    HostPluginLibrary* library = VantrelPluginHandle();
    validator_.reset();
    // Both abilities are needed. Without a validator the run still goes through the rows and asks
    // for their methods, but neither inserts nor checks them.
    if (library && library->HasInsert() && library->HasValidator())
        validator_ = library->GetValidator();
    // A library that could not be loaded has already been logged by VantrelPluginHandle; this
    // covers one that loaded but lacks a part.
    if (library && !validator_) {
        SystemLogWarning(QStringLiteral("The host plug-in library has no insertion or validator: ") +
                         state.InstrumentDllPath);
    }
    testProgress_.clear();
    emit TestProgressChanged();
    const QString etalons = QFileInfo(GetOwnModuleFileName()).absoluteDir().filePath(kEtalonsFile);

    try {
        while (!StOOOOp) {
            // A selected class without children is the only one to test, so the selection stays
            // where it is and the end of the loop stops the run after one pass.
            if (!root || root->HasChildren()) {
                TreeItem* next = nextTestNode(root);
                if (!next) {
                    StOOOOp = true;
                    break;
                }
                SelectNode(next);
                addTestProgress(QStringLiteral("...") + next->Text);
            }
            TreeItem* item = FirstSelected();
            if (!item || !item->Node)
                break;
            if (validator_) {
                // Initialised anew for each class, with the name of its top branch. An exception
                // is logged, and the class is tested all the same.
                try {
                    const TreeItem* top = topAncestor(item);
                    validator_->Init(etalons, top ? top->Text : QString());
                } catch (const std::exception& error) {
                    testLog(QStringLiteral("Error in Ivalidator.init: ") + MessageOf(error));
                }
            }
            if (NeedPlacement(item->Node)) {
                // Such a class needs a position from the host, which the run cannot ask for, so it
                // is named in the progress list and passed over.
                addTestProgress(Tr(QStringLiteral("Пропущен")) + QStringLiteral(": ") + item->Text);
                Location.clear();
            } else if (!Content::GetPartClass(item->Node, state) || !holderOf(item)) {
                // Reached when the fetch fails or leaves the node without a holder. The fetch is
                // tested first because the holder is read only after it.
                testLog(QStringLiteral("Ошибка при получении парткласса : ") + item->Text);
            } else {
                // GetMethodResponse asks for the method of the instantized node, so this must be
                // set before the rows are run.
                SetInstantizedNode(item);
                // Fills the tree before GetTestOrt, which looks in it for the row to focus.
                FilltlParamsFromKeyArgs(item->Node);
                GetTestOrt(false);
                InstanceHolder& holder = *holderOf(item);
                ParamTable* table = holder.GetPTByOrtName(TestedOrtName);
                if (!table) {
                    testLog(Tr(QStringLiteral("Невозможно сформировать ТР таблицу")) + QLatin1Char('[') + TestedOrtName +
                            QLatin1Char(']'));
                } else {
                    // Counted before the filters are set, so the figure covers all sizes of the
                    // class and not just those to be tested.
                    if (controls_.Checked(QStringLiteral("CBShowPTRowCount"))) {
                        testLog(QStringLiteral("Конструктивных размеров[") + TestedOrtName + QStringLiteral("]: ") +
                                QString::number(table->RowCount()));
                        rowTotal += table->RowCount();
                    }
                    table->GenerateTable();
                    ParamTable* views = holder.GetPTByOrtName(QStringLiteral("Отображение"));
                    if (!views)
                        views = holder.GetPTByOrtName(QStringLiteral("Представления"));
                    if (!views)
                        testLog(Tr(QStringLiteral("Невозможно сформировать ТР таблицу")) +
                                QStringLiteral("[Отображение]/[Представления]"));
                    else
                        views->GenerateTable();
                    // An unticked parameter is held at its first value.
                    for (const TestParam& param : testParams_) {
                        if (param.Checked)
                            continue;
                        const int col = table->ColumnByName(param.Name);
                        // The ticks may have been listed for another class, so a name unknown to
                        // this table is passed over, as is a free column.
                        if (col < 0 || table->IsFreeColumn(col))
                            continue;
                        // The value is taken from index 1, so a list of fewer than two entries
                        // leaves the column unfiltered.
                        const QStringList& values = table->GetPossibleFilters(col);
                        if (values.size() > 1)
                            table->SetFilter(col, values[1]);
                    }
                    // Generated a second time so that the filters just set take effect before the
                    // rows are run.
                    table->GenerateTable();
                    testRunRows(holder, *table, views, lastRows);
                }
            }
            if (root && !root->HasChildren())
                StOOOOp = true;
        }
    } catch (const std::exception& error) {
        // An exception that gets this far ends the whole run, not just the class, but the cleanup
        // below is still carried out.
        testLog(QStringLiteral("Unknown Error: ") + MessageOf(error));
    }

    // Released before the library is unloaded, because the validator comes from that library.
    validator_.reset();
    if (plugin_)
        plugin_->Unload();
    testRunning_ = false;
    setTestRunControls(false);
    addTestProgress(Tr(QStringLiteral("Тестирование окончено")));
    if (controls_.Checked(QStringLiteral("CBShowPTRowCount"))) {
        const TreeItem* named = root ? root : (tree_.IsEmpty() ? nullptr : tree_.Top(0));
        addTestProgress(QLatin1Char('[') + (named ? named->Text : QString()) +
                        QStringLiteral("] Конструктивно различных элементов:") + QString::number(rowTotal - lastRows));
    }
}

void MainForm::testRunRows(InstanceHolder& holder, ParamTable& table, ParamTable* views,
                           qint64& lastRows) {
    // Selects the rows one after another, passes each to the holder and asks for its method; then
    // come insertion, checks and counting. It ends after the last row of the last view or when the
    // run is stopped.
    SISystemState& state = *fSISystemState;
    const auto checked = [this](const char* name) {
        return controls_.Checked(QLatin1String(name)) && controls_.Enabled(QLatin1String(name));
    };
    // A step below 1 would keep the loop on the same row. BeginFrom counts from 1, so 5 starts at
    // index 4, and 0 starts at index 0 as well.
    const int step = std::max(1, testSettings_.Step);
    const int firstRow = std::max(0, testSettings_.BeginFrom - 1);
    lastRows = table.RowCount();
    int viewRow = 0;
    if (views && views->RowCount() > 0) {
        // The run begins with the view already selected and goes on from there, so the views
        // before it are not visited.
        if (!views->SelectedRow())
            views->SetSelectedRow(&views->GetRow(0));
        for (int r = 0; r < views->RowCount(); ++r)
            if (&views->GetRow(r) == views->SelectedRow())
                viewRow = r;
    }
    const auto viewText = [&]() -> QString {
        if (!views || !views->SelectedRow())
            return {};
        QString text = QStringLiteral("(");
        for (int col = 0; col < views->ColCount(); ++col)
            text += QLatin1Char(' ') + views->SelectedRow()->GetInternalValue(col);
        return text + QLatin1Char(')');
    };
    // With none of these options ticked the run only steps through the rows and counts them,
    // without asking for a method.
    const bool anyRequest = checked("CBInsertToCad") || checked("CBCheckBuild") || checked("CBAddStandart") ||
                            checked("CBCheckMass") || checked("CBCheckMIP") || checked("CBCheckGeometry") ||
                            checked("cbSaveToOtherFormats") || checked("cbCheckFileNames");
    const bool askValidator = checked("CBCheckBuild") || checked("CBCheckMIP") || checked("CBAddStandart") ||
                              checked("CBCheckGeometry") || checked("cbCheckFileNames");
    const QStringList otherFormats =
        state.DocumentID == QLatin1String("3DSolid")
            ? QStringList{"STEP", "IGES", "VRML", "STL", "XT", "SAT"}
            : QStringList{"BMP", "JPG", "DXF", "PREVGIF"};
    const auto showCounts = [&] {
        controls_.SetText(QStringLiteral("lbTested"),
                          QStringLiteral("   ") + Tr(QStringLiteral("Всего")) + QLatin1Char(':') +
                              QString::number(testCounters_.Tested) + QStringLiteral("   ") + Tr(QStringLiteral("Нет метода")) +
                              QLatin1Char(':') + QString::number(testCounters_.NoMethod) + QStringLiteral("   ") +
                              Tr(QStringLiteral("Невозможно вставить")) + QLatin1Char(':') +
                              QString::number(testCounters_.NotInsertable));
    };

    int row = firstRow;
    while (!StOOOOp) {
        // A paused run waits here until the pause ends or the run stops.
        while (controls_.Checked(QStringLiteral("btnPauseTest")) && !StOOOOp) {
            QEventLoop wait;
            // Both buttons must end the wait, since a stop has to get through during a pause as
            // well. The loop outside tests the state again, so a change that does not end the
            // pause just starts another wait.
            const auto changed = connect(&controls_, &ControlStates::Changed, &wait, [&wait](const QString& name) {
                if (name == QLatin1String("btnPauseTest") || name == QLatin1String("btnStop"))
                    wait.quit();
            });
            wait.exec();
            disconnect(changed);
        }
        if (StOOOOp)
            break;
        // Hidden rows are passed in whole steps, so the run stays on its grid: from index 2 with
        // step 5 it visits 2, 7 and 12, and if 7 is hidden it goes on to 12, not 8.
        while (row < table.RowCount() && !table.IsRowVisible(row))
            row += step;
        if (row >= table.RowCount()) {
            // The rows are repeated for the next view only with CBChangeViews ticked; otherwise,
            // or after the last view, the run of this table is over.
            if (!checked("CBChangeViews") || !views || viewRow + 1 >= views->RowCount())
                break;
            ++viewRow;
            views->SetSelectedRow(&views->GetRow(viewRow));
            holder.SetAttrValuesFromPT();
            FilltlParamsFromPT(views);
            row = firstRow;
            // Only empty filters are opened with "*". A column held at one value keeps its filter,
            // so the next view is tested with the same choice of rows.
            for (int col = 0; col < table.ColCount(); ++col)
                if (table.GetFilter(col).isEmpty())
                    table.SetFilter(col, QStringLiteral("*"));
            table.CalcVisibility();
            continue;
        }
        table.SetSelectedRow(&table.GetRow(row));
        // The method is asked for from the holder, so the selected row must reach its attributes
        // before any request is made.
        holder.SetAttrValuesFromPT();
        FilltlParamsFromPT(&table);
        // The number shown counts from 1, like BeginFrom: index 4 with values 10 and 20 reads "[5]
        // Parameters(10;20)".
        const QString rowText = QLatin1Char('[') + QString::number(row + 1) + QStringLiteral("] Parameters(") +
                                rowValues(table, table.GetRow(row));
        const QString view = viewText();
        const auto L = [&](const QString& message) {
            return QStringLiteral("    ") + message + QStringLiteral(": ") + QStringLiteral(" ") + rowText + view;
        };
        // Moved on here, before the first continue below, so that no way out of the loop body can
        // test the same row again.
        row += step;

        if (!anyRequest) {
            ++testCounters_.Tested;
            showCounts();
            ProcessMessages();
            continue;
        }
        // Done before the default request, because each request replaces FResponse and the
        // insertion below needs the default one.
        if (checked("cbSaveToOtherFormats")) {
            for (const QString& format : otherFormats) {
                GetMethodResponse(format, state.DocumentID);
                const QString file = FResponse ? ExtractMethodPath(*FResponse) : QString();
                if (file.isEmpty() || !QFileInfo::exists(file)) {
                    testLog(QStringLiteral("No Such File: ") + file);
                } else if (checked("CBDeleteFromCashModels")) {
                    // Only files of the server's own method folder are deleted.
                    if (MethodFileInServerFolder(*FResponse, file)) {
                        // The ".dat" file beside the model goes with it, so that no half of the
                        // pair stays behind.
                        QFile::remove(file);
                        QFile::remove(file + QStringLiteral(".dat"));
                    } else {
                        testLog(QStringLiteral("Not deleted, outside the server's folder: ") + file);
                    }
                }
            }
        }
        GetMethodResponse(QString(), state.DocumentID);
        if (!FResponse) {
            testLog(L(Tr(QStringLiteral("Нет метода"))));
            ++testCounters_.NoMethod;
            ProcessMessages();
            continue;
        }
        // Without an insertion to make, the row counts as inserted from the start, so a run that
        // only checks still reports its flags and counts the row as tested.
        bool inserted = !checked("CBInsertToCad");
        int flags = 0;
        if (HostPluginLibrary* library = validator_ ? plugin_.get() : nullptr) {
            const QString xml = outside::bosimple::WriteResponseXml(*FResponse);
            if (checked("CBInsertToCad")) {
                void* document = nullptr;
                void* part = nullptr;
                int errCode = 0;
                QString errMessage;
                inserted = library->InsertToCad(xml, document, part, errCode, errMessage);
                // The code is tested apart from the result, so an error number is logged even when
                // the library reports an insertion.
                if (errCode != 0)
                    testLog(QStringLiteral("Error(") + QString::number(errCode) + QStringLiteral("): ") + errMessage +
                            QStringLiteral("   ") + rowText + view);
            }
            try {
                if (askValidator)
                    flags = validator_->Check(xml, RequestedChecks());
                if (checked("CBCheckMass")) {
                    const double mass = validator_->GetMass(xml);
                    // The limits themselves are allowed: with 0.1 to 5 a mass of 5 passes and 5.01
                    // is logged.
                    if (mass < testSettings_.MinMass || mass > testSettings_.MaxMass)
                        testLog(WrongMassLine(mass, rowText));
                }
            } catch (const ValidatorException& error) {
                // The known kinds are logged, and the row then goes on to be counted. For an
                // unknown kind the continue belongs to the row loop, so the row is left uncounted.
                // Exceptions of other types pass through to btnTestClick and end the run.
                switch (error.Kind()) {
                case kHostValidatorConnect: testLog(Tr(QStringLiteral("Ошибка при подключении к БД"))); break;
                case kHostValidatorNoData: testLog(Tr(QStringLiteral("Нет данных для анализа"))); break;
                case kHostValidatorKeyNotFound: testLog(Tr(QStringLiteral("Нет эталона"))); break;
                default:
                    testLog(QStringLiteral("Unknown Error: ") + error.message());
                    ProcessMessages();
                    continue;
                }
            }
        }
        if (inserted) {
            // A set bit is reported only while its option is on. An answer of 5 is 1 + 4 and gives
            // two lines if CBCheckBuild and CBCheckMIP are both ticked.
            for (const ResultFlagText& result : ResultFlagTexts())
                if ((flags & result.Flag) && checked(result.Option))
                    testLog(L(Tr(QString::fromUtf8(result.Text))));
            // A row with reported flags is counted here too: the figure says how many rows were
            // tested, not how many passed.
            ++testCounters_.Tested;
            if (checked("CBShowSucc"))
                testLog(QStringLiteral("    ") + QStringLiteral(" ") + rowText + view);
            showCounts();
        } else {
            testLog(L(Tr(QStringLiteral("Невозможно вставить"))));
            ++testCounters_.NotInsertable;
            showCounts();
        }
        // Lets clicks on stop and pause through; both are looked at when the loop starts its next
        // row.
        ProcessMessages();
    }
}

}  // namespace quillon
