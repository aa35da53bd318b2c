// The object report of a sortament with 1,000 typo-sizes (two size properties): the data document built and turned
// into HTML by the built-in template, beside what xsltproc does with the same template and data, done in process by
// libxslt (the files read and parsed, the template applied, the result written to memory), so that no program's
// start is counted.
#include "materials/model/BusinessModel.h"
#include "materials/model/ModelHelpers.h"
#include "materials/properties/HtmlReport.h"
#include "materials/properties/ObjectInfoXml.h"
#include "materials/properties/PropertiesBinding.h"

#include "platform/objectmodel/ocl/RuntimeModel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>

namespace {

using namespace materials;

// Prepares the report's input once: the sortament in memory for the program's own path, and the
// same data document and template as files for libxslt. Both benchmarks therefore apply one
// template to equal data.
struct ReportSortament {
    ReportSortament() {
        system = CreateBusinessSystem();
        InstallDesignationServices(*system);
        evaluator = std::make_unique<om::ocl::RuntimeEvaluator>(*system);
        sortament = system->create<TSortament>();
        sortament->setName(QStringLiteral("Полоса"));
        std::vector<TPropDef*> props;
        for (const char* name : {"Ширина", "Толщина"}) {
            auto* prop = system->create<TPropDef>();
            prop->setName(QString::fromUtf8(name));
            prop->setPropType(0);
            sortament->list(u"propDef").add(prop);
            props.push_back(prop);
        }
        // Walks a copy, as deleting changes the objects the list refers to; afterwards the
        // sortament has just the 1,000 sizes made below.
        for (om::Object* placeholder : std::vector<om::Object*>(sortament->list(u"typoSizeValue").items())) placeholder->deleteObject();
        for (int i = 0; i < 1000; ++i) {
            TTypoSizeValue* size = AddTypoSizeValue(sortament, false);
            // The text is set directly, not built from a pattern. Widths run from 20 to 1019 and
            // thicknesses cycle from 2 to 8: i = 8 gives "28x3", with the same numbers stored in
            // the properties below.
            size->setItemValue(QStringLiteral("%1x%2").arg(20 + i).arg(2 + i % 7));
            for (TPropValue* value : size->propValue()) {
                if (value->propDef() == props[0]) value->setBu_Origin(20 + i);
                if (value->propDef() == props[1]) value->setBu_Origin(2 + i % 7);
            }
        }
        xsl = BuiltInObjectInfoXsl();
        // Built after the sortament is complete, with the same title and sections that the timed
        // loop uses.
        xml = BuildObjectInfoXml(sortament, QStringLiteral("Объект: \"Полоса\""), kAllObjectInfoSections, {});
        xmlPath = dir.filePath(QStringLiteral("info.xml"));
        xslPath = dir.filePath(QStringLiteral("ObjectInfo.xsl"));
        for (const auto& [path, text] : {std::pair{xmlPath, xml}, std::pair{xslPath, xsl}}) {
            // The file object lives for one turn of the loop; its destructor closes the file, so
            // the text is on disk before a benchmark opens it.
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text.toUtf8());
        }
    }
    std::unique_ptr<om::System> system;
    std::unique_ptr<om::ocl::RuntimeEvaluator> evaluator;
    TSortament* sortament = nullptr;
    // Holds both files and removes them when this object is destroyed at the end of the program.
    QTemporaryDir dir;
    QString xml, xsl, xmlPath, xslPath;
};

// Creates the application first and the data second, once per process; the statics go in reverse
// order, so the application outlives the data.
ReportSortament& Data() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "materials_properties_report_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    static ReportSortament data;
    return data;
}

void BM_ObjectReportOfSortament(benchmark::State& state) {
    ReportSortament& d = Data();
    for (auto _ : state) {
        // The data document is rebuilt in each pass, so this time covers building and
        // transforming. The libxslt benchmark starts from a finished document and has parsing in
        // its place.
        const QString xml = BuildObjectInfoXml(d.sortament, QStringLiteral("Объект: \"Полоса\""), kAllObjectInfoSections, {});
        const QString html = TransformXml(xml, d.xsl);
        benchmark::DoNotOptimize(html.size());
    }
}
BENCHMARK(BM_ObjectReportOfSortament)->Unit(benchmark::kMillisecond);

void BM_ObjectReportOfSortament_Libxslt(benchmark::State& state) {
    ReportSortament& d = Data();
    // Kept in named variables because the loop passes pointers into their bytes.
    const QByteArray xslPath = QFile::encodeName(d.xslPath), xmlPath = QFile::encodeName(d.xmlPath);
    for (auto _ : state) {
        xsltStylesheetPtr style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(xslPath.constData()));
        // XML_PARSE_NONET forbids fetching anything over the network while parsing.
        xmlDocPtr data = xmlReadFile(xmlPath.constData(), nullptr, XML_PARSE_NONET);
        // The template is applied only if both files were parsed; otherwise result stays null and
        // the test below reports the failure.
        xmlDocPtr result = style && data ? xsltApplyStylesheet(style, data, nullptr) : nullptr;
        xmlChar* text = nullptr;
        int length = 0;
        // The order of the tests matters: saving is tried only with a result, which also means
        // that style is not null.
        if (!result || xsltSaveResultToString(&text, &length, result, style) != 0 || !text)
            state.SkipWithError("libxslt failed");
        benchmark::DoNotOptimize(length);
        // Reached after a failure too: these functions accept null, so no separate clean-up path
        // is needed. Releasing inside the loop makes it part of the measured time.
        xmlFree(text);
        xmlFreeDoc(result);
        xmlFreeDoc(data);
        xsltFreeStylesheet(style);
    }
}
BENCHMARK(BM_ObjectReportOfSortament_Libxslt)->Unit(benchmark::kMillisecond);

}  // namespace
