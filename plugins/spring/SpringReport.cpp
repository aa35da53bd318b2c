/*
 * Turns a spring's state into text for two uses: values looked up by name for the report
 * templates, and the ordered lines of a saved input file. The names lead to formulas in one table,
 * each reading the state passed to it, while the saved lines carry no names and depend on their
 * order alone. SpringReportData decides whether some values come from the calculation or from the
 * targets the user entered. SpringPreviewOptions ties both uses to the report preview through
 * callbacks that read the core and the plug-in when they are called, not when they are made.
 */
#include "plugins/spring/SpringReport.h"

#include "plugins/common/TextRoutines.h"
#include "plugins/common/Translator.h"
#include "plugins/spring/ResultFiles.h"
#include "plugins/spring/SpringPlugin.h"

#include <functional>
#include <map>

namespace plugins::spring {

namespace {

using SpringFormula = std::function<QString(const SpringState&, SpringReportData)>;

// A number of the report has its fixed decimals with the shown separator, as the windows show it (the saved input
// files keep the point: they are read back).
SpringFormula fixed(int decimals, double SpringState::*member) {
    // The formula keeps which member to read, not its value, so one table serves every state.
    return [decimals, member](const SpringState& s, SpringReportData) { return FieldText(decimals, s.*member); };
}

// Built on the first call and shared from then on. The keys are matched exactly, letter case
// included, and some differ from the member they read: "Dpr" shows d.
const std::map<QString, SpringFormula>& springFormulas() {
    static const std::map<QString, SpringFormula> formulas = [] {
        std::map<QString, SpringFormula> f;
        f[QStringLiteral("Mat_Spring")] = [](const SpringState& s, SpringReportData data) {
            // The result form names the wire from its 4-decimal text, the check form from its 2-decimal one.
            const int decimals = data == SpringReportData::Computed ? 4 : 2;
            return MaterialWithWire(s, decimals);
        };
        f[QStringLiteral("Klass_Spring")] = [](const SpringState& s, SpringReportData) { return QString::number(s.Klass); };
        f[QStringLiteral("Typ_Spring")] = [](const SpringState& s, SpringReportData) { return QString::number(s.Typ); };
        f[QStringLiteral("Clearance")] = fixed(3, &SpringState::Clearance);
        f[QStringLiteral("D1")] = fixed(3, &SpringState::D1);
        f[QStringLiteral("Dpr")] = fixed(3, &SpringState::d);
        // The report shows the sum: n = 8 and deltaN = 1.5 print as 9.5, with two decimals.
        f[QStringLiteral("N_Spire")] = [](const SpringState& s, SpringReportData) { return FieldText(2, s.n + s.deltaN); };
        f[QStringLiteral("N_Spire1")] = [](const SpringState& s, SpringReportData) { return FieldText(2, s.n1 + s.deltaN); };
        f[QStringLiteral("F0")] = fixed(2, &SpringState::F0);
        f[QStringLiteral("F1")] = fixed(2, &SpringState::F1);
        f[QStringLiteral("F2")] = fixed(2, &SpringState::F2);
        f[QStringLiteral("F3")] = fixed(2, &SpringState::F3);
        f[QStringLiteral("L_Right_Hook")] = fixed(1, &SpringState::L_Right_Hook);
        f[QStringLiteral("L_Left_Hook")] = fixed(1, &SpringState::L_Left_Hook);
        f[QStringLiteral("H")] = [](const SpringState& s, SpringReportData data) {
            // Outside Computed the value shown is the one asked for, not a result; "L2" below
            // follows the same rule.
            return FieldText(2, data == SpringReportData::Computed ? s.H : s.targetH);
        };
        // The length grows with deltaN: L0 = 100, deltaN = 1.5 and t = 4 print as 106. The saved
        // input file keeps L0 and deltaN apart, without this addition.
        f[QStringLiteral("L0")] = [](const SpringState& s, SpringReportData) { return FieldText(2, s.L0 + s.deltaN * s.t); };
        f[QStringLiteral("L1")] = fixed(2, &SpringState::L1);
        f[QStringLiteral("L2")] = [](const SpringState& s, SpringReportData data) {
            return FieldText(2, data == SpringReportData::Computed ? s.L2 : s.targetL2);
        };
        f[QStringLiteral("L3")] = fixed(2, &SpringState::L3);
        f[QStringLiteral("Tau")] = fixed(2, &SpringState::Tau);
        f[QStringLiteral("rTau")] = fixed(2, &SpringState::rTau);
        f[QStringLiteral("G")] = fixed(2, &SpringState::G);
        f[QStringLiteral("Ro")] = fixed(2, &SpringState::Ro);
        f[QStringLiteral("Mass_Spring")] = fixed(3, &SpringState::Mass);
        f[QStringLiteral("Lr_Spring")] = [](const SpringState& s, SpringReportData data) {
            // Here the data kind changes only the number of decimals, not the value; the same
            // holds for "C_Spring".
            return FieldText(data == SpringReportData::Computed ? 3 : 2, s.Lr);
        };
        f[QStringLiteral("C_Spring")] = [](const SpringState& s, SpringReportData data) {
            return FieldText(data == SpringReportData::Computed ? 3 : 2, s.C);
        };
        return f;
    }();
    return formulas;
}

// A saved input file: material, class, category, clearance and diameter, the spring's own values, then
// the material's G and Ro, the allowable stress and the existing spring of the check form.
QStringList inputDataLines(const SpringState& s, const QStringList& own) {
    // A line's meaning is its position, so adding, dropping or moving one changes the file format.
    // Five common lines come first, then the spring's own, then seven more: Pressel's six make 18
    // lines, Tensel's seven make 19.
    QStringList lines{s.materialName, QString::number(s.Klass), QString::number(s.Typ), StoredNumber(3, s.Clearance),
                      StoredNumber(2, s.D1)};
    lines += own;
    lines += {StoredNumber(0, s.G), StoredNumber(0, s.Ro), StoredNumber(2, s.InpTau), StoredNumber(2, s.deltaN),
              StoredNumber(2, s.n),  StoredNumber(2, s.d),  StoredNumber(2, s.L0)};
    return lines;
}

}  // namespace

std::optional<QString> SpringReportValue(const SpringState& s, const QString& name, SpringReportData data) {
    const auto& formulas = springFormulas();
    const auto it = formulas.find(name);
    // An unknown name gives nullopt, which the caller can tell from a value that is an empty text.
    if (it == formulas.end()) {
        return std::nullopt;
    }
    return it->second(s, data);
}

ReportValues SpringReportValues(const SpringState& s, SpringReportData data) {
    // The state is held by reference: it has to outlive the returned function, and a later lookup
    // sees its values as they are by then.
    return [&s, data](const QString& name) { return SpringReportValue(s, name, data); };
}

QStringList PresselInputDataLines(const SpringState& s) {
    // The target values are written in every case, so the file repeats the user's input and not
    // the results.
    return inputDataLines(s, {StoredNumber(2, s.n2), StoredNumber(2, s.n3), StoredNumber(2, s.F1), StoredNumber(2, s.F2),
                              StoredNumber(2, s.targetH), StoredNumber(2, s.targetL2)});
}

QStringList TenselInputDataLines(const SpringState& s, SpringReportData data) {
    const bool computed = data == SpringReportData::Computed;
    // Unlike Pressel's file, this one takes the calculated H and L2 when the data are Computed.
    return inputDataLines(s, {StoredNumber(1, s.L_Right_Hook), StoredNumber(1, s.L_Left_Hook), StoredNumber(2, s.F0),
                              StoredNumber(2, s.F1), StoredNumber(2, s.F2), StoredNumber(2, computed ? s.H : s.targetH),
                              StoredNumber(2, computed ? s.L2 : s.targetL2)});
}

QStringList SavedInputDataLines(SpringKind kind, const SpringState& s, SpringReportData data) {
    // The data kind matters for an extension spring only. Any other kind is written as Pressel's,
    // and the suffix, template and filter choices below split the same way.
    return kind == SpringKind::Extension ? TenselInputDataLines(s, data) : PresselInputDataLines(s);
}

QString InputDataSuffix(SpringKind kind) {
    return kind == SpringKind::Extension ? QStringLiteral("ces") : QStringLiteral("ccs");
}

QString DesignReportTemplateOf(SpringKind kind) {
    return kind == SpringKind::Extension ? ExtensionDesignReportTemplate : DesignReportTemplate;
}

QString CheckReportTemplateOf(SpringKind kind) {
    return kind == SpringKind::Extension ? ExtensionCheckReportTemplate : CheckReportTemplate;
}

QString InputDataFilter(SpringKind kind) {
    // The first "с" of "*.сcs" and "*.сes" is Cyrillic, as the dictionary has it.
    const QString text = TranslateText(kind == SpringKind::Extension ? QStringLiteral("Файлы с расширение *.сes|*.ces")
                                                                     : QStringLiteral("Файлы с расширение *.сcs|*.ccs"));
    // Qt's file dialogs expect the pattern in parentheses, so "text|*.ccs" becomes "text (*.ccs)".
    // The pattern behind the bar does the filtering; a translation without a bar is returned as it
    // is.
    const qsizetype bar = text.indexOf(u'|');
    return bar < 0 ? text : text.left(bar) + QStringLiteral(" (") + text.mid(bar + 1) + u')';
}

void WritePresselInputData(const SpringState& s, const QString& path) {
    WriteResultLines(path, PresselInputDataLines(s));
}

ReportPreviewOptions SpringPreviewOptions(SpringPlugin& plugin, SpringCore& core, const QString& templateName,
                                          SpringReportData data, QWidget* owner) {
    // The callbacks refer to the plug-in and the core, and prepare also keeps the owner pointer,
    // so all three have to outlive the preview's use of them.
    ReportPreviewOptions o;
    o.kind = ReportPreviewKind::Spring;
    o.messageCaption = plugin.ProductCaption();
    const QString path = plugin.pluginFolder + templateName;
    // The path and the caption are copied into the callback, because the local variables are gone
    // when it runs.
    o.prepare = [path, &core, data, caption = o.messageCaption, owner] {
        return PrepareReportFile(path, SpringReportValues(core.state, data), caption, owner);
    };
    // Kind and state are read at the moment of saving, whereas the filter and suffix below are
    // fixed now; the core's kind must not change while the preview is open.
    o.saveInputData = [&core, data](const QString& fileName) {
        WriteResultLines(fileName, SavedInputDataLines(core.kind, core.state, data));
    };
    o.inputDataFilter = InputDataFilter(core.kind);
    o.inputDataSuffix = InputDataSuffix(core.kind);
    o.startFolder = plugin.pluginFolder;
    // Asked anew for each help request, so the topic follows the plug-in's current mode and
    // calculation flag.
    o.helpTopic = [&plugin] { return ReportPreviewLogic::HelpTopic(plugin.modeText, plugin.calculationRunFlag); };
    o.showHelp = [&plugin](int topic) { plugin.ShowHelp(topic); };
    o.preparePrinter = [&plugin](QPrinter& printer) { plugin.printerLayer.PreparePrinter(printer); };
    return o;
}

}  // namespace plugins::spring
