/*
 * Turns a catalogue object into an HTML report file and hands it to an opener.
 * TObjectHtmlReportLogic picks the page and sections for the object's class; the window edits them
 * and, on acceptance, calls Make, which goes through the private folder, the template, a picture
 * for a sortament instance, the object's XML, the XSLT transformation and the file, in that order.
 * The folder, the set of written files and the opener are shared by the process, while the libxslt
 * limits are switched on per thread for one TransformXml call. A failed picture or data build only
 * thins the report; a missing folder, unusable template or failed write raises EMaterialsError.
 */
#include "materials/properties/HtmlReport.h"

#include "materials/forms/ManagedForm.h"
#include "materials/foundation/ColorUtils.h"
#include "materials/foundation/CommonDefs.h"
#include "materials/foundation/DialogTools.h"
#include "materials/foundation/Exception.h"
#include "materials/foundation/Localizer.h"
#include "materials/foundation/XMLElement.h"
#include "materials/model/ModelCast.h"
#include "materials/properties/DesignationDrawing.h"
#include "materials/properties/ObjectInfoXml.h"

#include <libxml/parser.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <QScopeGuard>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QUuid>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <utility>

namespace materials {

namespace {

constexpr TResourceString rsReportCaption{"Информация, включаемая в отчет"};
constexpr TResourceString rsReportHeader{"Заголовок отчета"};
constexpr TResourceString rsReportSections{"Разделы"};
constexpr TResourceString rsReportObject{"Объект:"};
constexpr TResourceString rsReportEntity{"Измеряемая сущность"};
constexpr TResourceString rsReportValues{"Значения свойства"};
constexpr TResourceString rsReportNoFolder{"Нет папки для отчетов"};
// The registration takes the addresses of the strings, so they must keep static storage. Its
// section name is the one Prepare passes to Tr for the item captions.
const TResourceStringRegistration reportTexts{
    "TfrmHtmlReport",
    {&rsReportCaption, &rsReportHeader, &rsReportSections, &rsReportObject, &rsReportEntity, &rsReportValues,
     &rsReportNoFolder}};

// Shared by the window, its Help button and F1, so that all three lead to the same help topic.
constexpr int kReportHelpContext = 825;

// The desktop's opener; a report it cannot show is an error the user reads, never a silent end.
void OpenWithDesktop(const QString& path) { ExecuteShellFile(path, QString(), QStringLiteral("open")); }

// A function-local static is built on first use, so the opener exists however early it is asked
// for. The reference is writable: SetReportOpener assigns through it.
std::function<void(const QString&)>& Opener() {
    static std::function<void(const QString&)> opener = OpenWithDesktop;
    return opener;
}

// Paths of finished files, kept so that RemoveObjectReportFiles deletes nothing else. Being a set,
// it holds a fixed-name report once however often it is replaced.
std::set<QString>& WrittenFiles() {
    static std::set<QString> files;
    return files;
}

// A folder that is ours alone: a real folder (no link), owned by us, open to nobody else.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    // lstat describes the link itself, so a link to a perfectly good folder fails the S_ISDIR test
    // below.
    if (lstat(path.constData(), &st) != 0) return false;
    // The mask 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050
    // and is refused.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Tries the session's runtime folder first, where the same subfolder is found again by later runs,
// and falls back to a uniquely named folder under the temporary one. The runtime folder itself
// must pass the check too, since whoever controls the parent could swap the subfolder.
QString MakePrivateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && IsPrivateFolder(runtime)) {
        const QByteArray path = runtime + "/MaterialsReports";
        // mkdir never follows a link that stands in the way; what is there must then pass the check.
        if (mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
            if (IsPrivateFolder(path)) return QString::fromLocal8Bit(path);
    }
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty()) base = "/tmp";
    QByteArray pattern = base + "/MaterialsReports-XXXXXX";
    // mkdtemp replaces the X characters in the buffer with a unique ending and creates the folder
    // with mode 0700, so no further check is needed here.
    if (char* made = mkdtemp(pattern.data())) return QString::fromLocal8Bit(made);
    return {};
}

// Writes a new file of ours: created exclusively, never through a link.
void WriteNewFile(const QString& path, const QByteArray& data) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail when the name is already taken, even by a dangling link, so an
    // existing file is never overwritten. Mode 0600 keeps the contents to the user.
    const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw EMaterialsError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    qsizetype written = 0;
    while (written < data.size()) {
        // write may take fewer bytes than offered. If it accepts 4096 of 10000, the next turn
        // starts at offset 4096 and offers the remaining 5904.
        const ssize_t n = write(fd, data.constData() + written, size_t(data.size() - written));
        if (n <= 0) {
            // Saved before the cleanup, because close and unlink may both change errno and the
            // message would then name the wrong cause. The partial file is removed, so a failed
            // write leaves nothing under the name.
            const int error = errno;
            close(fd);
            unlink(name.constData());
            throw EMaterialsError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
        }
        written += n;
    }
    // A disk that takes the bytes only in its cache may refuse them when the file is closed.
    if (close(fd) != 0) {
        const int error = errno;
        unlink(name.constData());
        throw EMaterialsError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
    }
    // Reached only once the file is complete and closed; failed attempts have been unlinked and
    // are not recorded.
    WrittenFiles().insert(path);
}

// Builds a name such as "TMP{GUID}.bmp" in the folder. The fresh GUID stands in for a search for a
// free name.
QString NewReportName(const QString& folder, const char* extension) {
    return QDir(folder).filePath(QStringLiteral("TMP%1.%2")
                                     .arg(QUuid::createUuid().toString(QUuid::WithBraces).toUpper(),
                                          QString::fromLatin1(extension)));
}

// A report file named after its object ("40Х ГОСТ 4543-2016.html"), so that the browser and the desktop show what
// it describes: a name that is already in the folder gets " (2)", " (3)"...; characters a file name cannot hold
// become "_". The folder is the user's own: nothing else puts files there.
QString NamedReportName(const QString& folder, const QString& objectName, const char* extension) {
    QString base;
    // simplified() folds runs of whitespace, line breaks included, into single spaces before the
    // replacement. An object called "40Х/45" therefore becomes "40Х_45".
    for (const QChar c : objectName.simplified()) base += (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) ? QChar(u'_') : c;
    while (base.startsWith(u'.')) base.remove(0, 1);
    // The cut at 100 characters may leave a space at the end, hence the trim after it. A hundred
    // Cyrillic letters take 200 bytes in UTF-8, which leaves room for the number and extension
    // under the usual 255-byte limit.
    base = base.left(100).trimmed();
    // An empty title, or one made of dots alone, has nothing left at this point and gets a
    // generated name.
    if (base.isEmpty()) return NewReportName(folder, extension);
    const QString suffix = u'.' + QString::fromLatin1(extension);
    QString name = base + suffix;
    // Numbering stops at " (999)". If that name is taken as well it is returned all the same, and
    // the exclusive open in WriteNewFile then reports an error instead of overwriting the file.
    for (int n = 2; QFileInfo::exists(QDir(folder).filePath(name)) && n < 1000; ++n)
        name = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    return QDir(folder).filePath(name);
}

// The text of the template's style element: xsl:template / html / head / style. Templates written for the older
// program name the document element "xhtml"; theirs is read alike.
QString StyleText(const QString& xsl) {
    // pugixml does not resolve namespaces, so the element is matched by the literal prefix "xsl:";
    // a template that binds another prefix yields no style text. The first html element with a
    // head/style wins.
    TXMLElement root = TXMLElement::CreateFromXML(xsl);
    if (!root.HasElement()) return {};
    for (pugi::xml_node t : root.Element().children("xsl:template"))
        for (pugi::xml_node x : t.children()) {
            const QString name = QString::fromUtf8(x.name());
            if (name.compare(QStringLiteral("html"), Qt::CaseInsensitive) == 0 ||
                name.compare(QStringLiteral("xhtml"), Qt::CaseInsensitive) == 0)
                if (pugi::xml_node style = x.child("head").child("style")) return GetNodeXML(style);
        }
    return {};
}

// An expression that cannot be evaluated counts as an empty list, so a caption shows "(0)" and the
// dialog still opens.
std::vector<om::Object*> Objects(om::Object* self, const char* expression) {
    try {
        return EvaluateObjectList(self, QString::fromUtf8(expression));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// ---- the template ----

QString BuiltInReportXsl(const QString& fileName) {
    // A resource that is missing gives an empty string, which TransformXml later rejects as an
    // unreadable template.
    QFile file(QStringLiteral(":/materials/reports/") + fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ReportTemplateFolder(const QString& programFolder) {
    // An empty program folder stays empty instead of becoming the relative path "Utils";
    // TransformXml takes the empty result to mean that no file may be read.
    return programFolder.isEmpty() ? QString() : QDir(programFolder).filePath(QStringLiteral("Utils"));
}

// Prefers the template on disk but tries to parse it first, so a damaged or empty file falls back
// to the built-in one. The probe tests only that the text is XML; whether it is a stylesheet shows
// up in TransformXml.
QString LoadReportXsl(const QString& programFolder, const QString& fileName) {
    QFile file(QDir(ReportTemplateFolder(programFolder)).filePath(fileName));
    if (!programFolder.isEmpty() && file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        pugi::xml_document probe;
        if (probe.load_buffer(text.constData(), size_t(text.size())) && probe.document_element())
            return QString::fromUtf8(text);
    }
    return BuiltInReportXsl(fileName);
}

QString BuiltInObjectInfoXsl() { return BuiltInReportXsl(QStringLiteral("ObjectInfo.xsl")); }

QString LoadObjectInfoXsl(const QString& programFolder) { return LoadReportXsl(programFolder, QStringLiteral("ObjectInfo.xsl")); }

namespace {

// The loader that was in force before ours. ReportSecurityPrefs fills it before installing
// LoadWithoutNetwork, which calls through it.
xsltDocLoaderFunc libxsltLoader = nullptr;

// Whether this thread is reading or applying a report template: the limits below hold for the report alone, and
// whatever else in the process uses libxslt keeps the library's own defaults.
thread_local bool applyingReport = false;

// libxslt's loader of imported, included and document() files, never over the network for a report.
xmlDocPtr LoadWithoutNetwork(const xmlChar* uri, xmlDictPtr dict, int options, void* context, xsltLoadType type) {
    return libxsltLoader(uri, dict, applyingReport ? options | XML_PARSE_NONET : options, context, type);
}

// The folder the template being applied on this thread may read from (canonical, without symbolic links); empty
// while none may be read.
thread_local QString readableFolder;

// A file the template reads (xsl:import, xsl:include, document()) lies inside the readable folder once symbolic
// links are followed; anything else, also a file that is not there, is refused.
int ReadOnlyInsideTheFolder(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* path) {
    // To libxslt, 1 from such a callback allows the access and 0 refuses it. The callbacks are
    // process defaults, so work outside a report must get 1.
    if (!applyingReport) return 1;
    if (readableFolder.isEmpty() || !path) return 0;
    const QString file = QFileInfo(QString::fromUtf8(path)).canonicalFilePath();
    // The added slash keeps sibling folders out: with the readable folder "/opt/app/Utils", the
    // file "/opt/app/Utils2/a.xsl" would otherwise match the prefix. canonicalFilePath is empty
    // for a file that does not exist, which refuses that case too.
    return !file.isEmpty() && file.startsWith(readableFolder + u'/') ? 1 : 0;
}

int ForbiddenToAReport(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char*) { return applyingReport ? 0 : 1; }

// File writes, folder creation and the network forbidden to a report, file reads only from its template's folder;
// the process's defaults, so that they hold while a template is read (xsl:import, xsl:include) as well as while
// it is applied, and allowing all outside a report, as libxslt's own defaults do.
xsltSecurityPrefsPtr ReportSecurityPrefs() {
    // The static initialiser runs once per process, on the first report, and other threads wait
    // for it. The object is never freed because libxslt keeps it as its default.
    static xsltSecurityPrefsPtr prefs = [] {
        xmlInitParser();
        xsltSecurityPrefsPtr made = xsltNewSecurityPrefs();
        for (xsltSecurityOption o : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_WRITE_NETWORK,
                                     XSLT_SECPREF_READ_NETWORK})
            xsltSetSecurityPrefs(made, o, ForbiddenToAReport);
        xsltSetSecurityPrefs(made, XSLT_SECPREF_READ_FILE, ReadOnlyInsideTheFolder);
        xsltSetDefaultSecurityPrefs(made);
        libxsltLoader = xsltDocDefaultLoader;
        xsltSetLoaderFunc(LoadWithoutNetwork);
        return made;
    }();
    return prefs;
}

}  // namespace

// Parses the template, applies it to the data and returns the serialised text. The limits must be
// in place before the template is parsed, because imports and includes are loaded during parsing,
// ahead of any transformation context.
QString TransformXml(const QString& xml, const QString& xsl, const QString& templateFolder) {
    xsltSecurityPrefsPtr prefs = ReportSecurityPrefs();
    const QString folder = templateFolder.isEmpty() ? QString() : QFileInfo(templateFolder).canonicalFilePath();
    // The previous values are kept and put back by the guard, so the limits end with this call
    // even when it throws, and a nested call gives the outer one its own folder back.
    const QString outer = std::exchange(readableFolder, folder);
    const bool outerApplying = std::exchange(applyingReport, true);
    const auto restore = qScopeGuard([&] {
        readableFolder = outer;
        applyingReport = outerApplying;
    });
    // Relative names of the template start in its folder.
    const QByteArray styleName =
        folder.isEmpty() ? QByteArray("ObjectInfo.xsl") : QDir(folder).filePath(QStringLiteral("ObjectInfo.xsl")).toUtf8();
    const QByteArray xslBytes = xsl.toUtf8();
    const QByteArray xmlBytes = xml.toUtf8();
    // Neither document reaches the network; entities stay unexpanded.
    const int options = XML_PARSE_NONET;
    xmlDocPtr styleDoc = xmlReadMemory(xslBytes.constData(), int(xslBytes.size()), styleName.constData(), nullptr, options);
    if (!styleDoc) throw EMaterialsError(QStringLiteral("Шаблон отчета не читается"));
    // On success the stylesheet takes over styleDoc, and xsltFreeStylesheet releases both. On
    // failure the document still belongs to this function, hence the explicit xmlFreeDoc in that
    // branch.
    xsltStylesheetPtr style = xsltParseStylesheetDoc(styleDoc);
    if (!style) {
        xmlFreeDoc(styleDoc);
        throw EMaterialsError(QStringLiteral("Шаблон отчета не является шаблоном XSLT"));
    }
    xmlDocPtr data = xmlReadMemory(xmlBytes.constData(), int(xmlBytes.size()), "ObjectInfo.xml", nullptr, options);
    // Data that cannot be parsed, such as the empty text Make passes after a failed build, is
    // replaced by a bare root element so that the template can still produce its page. 13 is the
    // length of that literal in bytes.
    if (!data) data = xmlReadMemory("<ObjectInfo/>", 13, "ObjectInfo.xml", nullptr, options);
    xsltTransformContextPtr context = xsltNewTransformContext(style, data);
    xsltSetCtxtSecurityPrefs(prefs, context);
    xmlDocPtr result = xsltApplyStylesheetUser(style, data, nullptr, nullptr, nullptr, context);
    QString html;
    if (result) {
        xmlChar* text = nullptr;
        int length = 0;
        // The text comes back in the encoding named by the template's xsl:output and is decoded
        // here as UTF-8, so a template has to keep to UTF-8. An empty result leaves the pointer
        // null and html empty.
        if (xsltSaveResultToString(&text, &length, result, style) == 0 && text)
            html = QString::fromUtf8(reinterpret_cast<const char*>(text), length);
        xmlFree(text);
        xmlFreeDoc(result);
    }
    xsltFreeTransformContext(context);
    xmlFreeDoc(data);
    xsltFreeStylesheet(style);
    // Tested only after everything has been freed, so that the throw leaks none of the libxml2
    // objects.
    if (!result) throw EMaterialsError(QStringLiteral("Ошибка преобразования отчета"));
    return html;
}

QColor ParseCssColor(const QString& text, const QColor& fallback) {
    const QString t = text.trimmed();
    bool ok = false;
    const qsizetype hash = t.indexOf(u'#');
    if (hash >= 0) {
        const QString digits = t.mid(hash + 1);
        const uint value = digits.toUInt(&ok, 16);
        // Exactly six hex digits must follow the first "#" up to the end of the text. "#FF8000"
        // gives red 255, green 128, blue 0, while the short "#fff" or a value with further words
        // after the colour gives the fallback.
        if (!ok || digits.size() != 6) return fallback;
        return QColor(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
    }
    const uint value = t.toUInt(&ok, 10);
    if (!ok) return fallback;
    // The byte order is the reverse of the hex form: 255 is pure red, and 16711680 (0xFF0000) is
    // pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// A small scan for one class rule, not a CSS parser. The style text is cut at each dot, so
// "td.Cell {font-size: 10pt}" leaves a piece starting with "Cell"; when several rules match, later
// declarations override earlier ones.
TCellStyle ReadCellStyle(const QString& xsl) {
    TCellStyle style;
    QString joined;
    for (const QString& line : StyleText(xsl).split(u'\n')) joined += line.trimmed();
    for (const QString& piece : joined.split(u'.')) {
        if (!piece.contains(QStringLiteral("Cell"), Qt::CaseInsensitive)) continue;
        const qsizetype open = piece.indexOf(u'{');
        // The whole text before the brace must be "Cell", in any letter case; a class such as
        // "CellHeader" passes the quick test above and is dropped here.
        if (open < 0 || piece.left(open).trimmed().compare(QStringLiteral("Cell"), Qt::CaseInsensitive) != 0) continue;
        const qsizetype close = piece.indexOf(u'}', open);
        // Without a closing brace the declarations run to the end of the piece, since a length of
        // -1 makes mid take the rest.
        const QString declarations = piece.mid(open + 1, close < 0 ? -1 : close - open - 1);
        for (const QString& declaration : declarations.split(u';')) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0) continue;
            const QString name = declaration.left(colon).trimmed().toLower();
            const QString value = declaration.mid(colon + 1).trimmed();
            if (name == u"font-size") {
                const qsizetype pt = value.indexOf(QStringLiteral("pt"), 0, Qt::CaseInsensitive);
                bool ok = false;
                // "10pt" is cut before the unit and gives 10, and a bare "10" gives the same. A
                // word such as "large" does not convert and gives 0, which Make replaces by 8.
                const int size = value.left(pt < 0 ? value.size() : pt).trimmed().toInt(&ok);
                style.FontSize = ok ? size : 0;
            } else if (name == u"font-weight" || name == u"font-style") {
                const QString v = value.toLower();
                style.Bold = v == u"bold";
                style.Italic = v == u"italic" || v == u"oblique";
            } else if (name == u"background") {
                style.Background = ParseCssColor(value, Qt::white);
            } else if (name == u"color") {
                style.Color = ParseCssColor(value, Qt::black);
            }
        }
    }
    return style;
}

// ---- the folder ----

QString ObjectReportFolder() {
    static QString folder;
    // The cached folder is checked again on each call, so one that was deleted or opened to others
    // during the run is replaced instead of used.
    if (folder.isEmpty() || !IsPrivateFolder(QFile::encodeName(folder))) folder = MakePrivateFolder();
    return folder;
}

QString WriteNamedReportFile(const QString& fileName, const QByteArray& data) {
    const QString folder = ObjectReportFolder();
    if (folder.isEmpty()) throw EMaterialsError(Tr(rsReportNoFolder));
    // A slash would lead out of the private folder, and a leading dot covers "." and ".." as well
    // as hidden names.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.startsWith(u'.'))
        throw EMaterialsError(QStringLiteral("%1: недопустимое имя файла отчета").arg(fileName));
    const QString path = QDir(folder).filePath(fileName);
    const QString temporary = NewReportName(folder, "tmp");
    WriteNewFile(temporary, data);
    // The temporary name is about to disappear in the rename, so it leaves the record here; the
    // final path enters it only after the rename has succeeded.
    WrittenFiles().erase(temporary);
    // The folder is ours alone: the rename replaces whatever stood under the name, a link included, never its target.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        throw EMaterialsError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(strerror(error))));
    }
    WrittenFiles().insert(path);
    return path;
}

// Files that have already gone are passed over silently, as the result of remove is not looked at.
// The folder itself stays.
void RemoveObjectReportFiles() {
    for (const QString& path : WrittenFiles()) QFile::remove(path);
    WrittenFiles().clear();
}

// ---- the dialog's logic ----

TObjectHtmlReportLogic::TObjectHtmlReportLogic(om::Object* object) : object_(object) { Prepare(); }

void TObjectHtmlReportLogic::Prepare() {
    struct TDef {
        const char* caption;
        int tag;
        int bit;
        const char* count = nullptr;  // the expression whose size is appended
    };
    std::vector<TDef> defs;
    const char* values = "inhPropValue";
    // Without an object there is no page and no item, so HasDialog answers false.
    if (!object_) return;
    // The first test that matches decides the page. The broad AbsTreeNode test comes after the
    // specific classes, so that a class which also answers to it keeps its own page; an object
    // that matches none gets no dialog.
    if (object_->isA(u"Material")) {
        page_ = QStringLiteral("Материал");
        defs = {{"Входит в группу", 9, 18}, {"Наименование", 1, 15}, {"Документ", 4, 12}, {"Описание", 2, 14},
                {"Заменители", 6, 10, "substitutes"}, {"Код", 5, 11}, {"Применяемость", 8, 16},
                {"Свойства", 3, 13, values}, {"Компоненты", 7, 9, "compositeMembers"}};
    } else if (object_->isA(u"Sortament")) {
        page_ = QStringLiteral("Сортамент");
        defs = {{"Входит в группу", 9, 18}, {"Наименование", 1, 15}, {"Документ", 4, 12}, {"Форма", 5, 8},
                {"Обработка", 6, 7}, {"Описание", 2, 14}, {"Типоразмеры", 7, 6, "typoSizeValue"},
                {"Изготавливается из...", 8, 5, "sortamentMaterial"}, {"Свойства", 3, 13, values}};
    } else if (object_->isA(u"GOST")) {
        page_ = QStringLiteral("Документ");
        defs = {{"Обозначение", 10, 15}, {"Наименование", 1, 19}, {"Описание", 2, 14}, {"Местоположение", 4, 4},
                {"Документ на..", 5, 3}, {"Материалы", 6, 2, "gost_Mat.material"},
                {"Сортаменты", 7, 1, "gost_Sort.sortament"},
                {"Экземпляры сортамента", 8, 0, "gost_TU.sortamentMaterial.sortamentEx"}, {"Свойства", 3, 13, values}};
    } else if (object_->isA(u"SortamentEx")) {
        page_ = QStringLiteral("Экземпляр сортамента");
        defs = {{"Обозначение", 1, 15}, {"Код", 3, 11},      {"Статус", 8, 16},   {"Документ на ТУ", 10, 21},
                {"Материал", 4, 17},    {"Сортамент", 9, 20}, {"Форма", 5, 8},     {"Обработка", 6, 7},
                {"Типоразмер", 7, 6},   {"Свойства", 2, 13, values}};
    } else if (object_->isA(u"AbsTreeNode") || object_->isA(u"SortamentMember") || object_->isA(u"Supplier")) {
        page_ = QStringLiteral("Простая");
        defs = {{"Входит в группу", 4, 18}, {"Наименование", 1, 15}, {"Описание", 2, 14}, {"Свойства", 3, 13, values}};
    } else if (object_->isA(u"PropDef")) {
        page_ = QStringLiteral("Свойства");
        defs = {{"Входит в группу", 5, 18}, {"Наименование", 1, 15}, {"Код", 2, 11}, {"Тип", 3, 22}, {"Описание", 4, 14}};
    }
    for (const TDef& d : defs) {
        QString caption = Tr(QString::fromUtf8(d.caption), QStringLiteral("TfrmHtmlReport"));
        // Three substitutes, for instance, turn the caption into "Заменители  (3)".
        if (d.count) caption += QStringLiteral("  (%1)").arg(Objects(object_, d.count).size());
        items_.push_back(TReportItem{caption, d.tag, d.bit, true, true});
    }
    if (object_->isA(u"PropDef")) {
        const int type = object_->get(u"propType").toInt();
        const bool measured = object_->get(u"measurementEntity").toObject() != nullptr;
        // Both branches use bit 23, and at most one of them adds its item, so the bit stays unique
        // within the page. Other property types get no extra section.
        if (type == 0 && measured) {
            items_.push_back(TReportItem{Tr(rsReportEntity), 6, 23, true, true});
        } else if (type == 1 || type == 4) {
            items_.push_back(TReportItem{Tr(rsReportValues) + QStringLiteral("  (%1)").arg(Objects(object_, "items").size()),
                                         6, 23, true, true});
        }
    }
    if (HasDialog() && object_->classInfo().member(u"name"))
        Header = Tr(rsReportObject) + QStringLiteral(" \"") + object_->get(u"name").toString() + u'"';
}

quint64 TObjectHtmlReportLogic::Flags() const {
    if (!HasDialog()) return kAllObjectInfoSections;
    quint64 flags = 0;
    // Each item contributes one bit: with only bits 15 and 13 ticked the result is 32768 + 8192 =
    // 40960. A disabled item is left out even when it is ticked.
    for (const TReportItem& item : items_)
        if (item.Checked && item.Enabled) flags |= quint64(1) << item.Bit;
    return flags;
}

// Needs a non-null object, whose class is read for the title. The folder is settled first because
// both the picture and the report go into it.
QString TObjectHtmlReportLogic::Make(const QString& programFolder) {
    const QString folder = ObjectReportFolder();
    if (folder.isEmpty()) throw EMaterialsError(Tr(rsReportNoFolder));
    const QString xsl = LoadObjectInfoXsl(programFolder);
    QString bitmapName;
    if (auto* instance = ModelCast<TSortamentEx>(object_)) {
        try {
            const TCellStyle style = ReadCellStyle(xsl);
            const QString savedFont = instance->Font;
            const TColor savedBackground = instance->BackGround;
            // The instance gets its own font and background back even when drawing the picture fails.
            const auto restore = qScopeGuard([&] {
                instance->Font = savedFont;
                instance->BackGround = savedBackground;
            });
            QFont font = QGuiApplication::font();
            font.setPointSize(style.FontSize > 0 ? style.FontSize : 8);
            font.setBold(style.Bold);
            font.setItalic(style.Italic);
            SetDesignationFont(instance, font, style.Color);
            instance->BackGround = RGBColor(style.Background.red(), style.Background.green(), style.Background.blue());
            const QImage picture = GetDesignationBitmap(instance);
            QByteArray bmp;
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            if (!picture.isNull() && picture.save(&buffer, "BMP")) {
                bitmapName = NewReportName(folder, "bmp");
                WriteNewFile(bitmapName, bmp);
            }
        } catch (const std::exception&) {
            // Also needed when the write itself failed: the name was set just before it, and the
            // XML would otherwise refer to a picture that does not exist.
            bitmapName.clear();  // the report goes without the picture
        }
    }
    QString xml;
    try {
        xml = BuildObjectInfoXml(object_, Header, Flags(), bitmapName);
    } catch (const std::exception&) {
        xml.clear();  // the report is written even without data
    }
    const QString html = TransformXml(xml, xsl, ReportTemplateFolder(programFolder));
    // The object's shown name, else its name; one that cannot be read leaves the report a made-up name.
    QString title;
    for (const char16_t* member : {u"displayValue", u"name"}) {
        // The second member is tried only while the title is still empty, so an empty or
        // unreadable displayValue leads on to name.
        if (!title.isEmpty() || !object_->classInfo().member(QStringView(member))) continue;
        try {
            title = object_->get(QStringView(member)).toString();
        } catch (const std::exception&) {
            title.clear();
        }
    }
    const QString path = NamedReportName(folder, title, "html");
    WriteNewFile(path, html.toUtf8());
    return path;
}

// ---- the window ----

TfrmHtmlReport::TfrmHtmlReport(TObjectHtmlReportLogic& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
    setObjectName(QStringLiteral("frmHtmlReport"));
    setWindowTitle(Tr(rsReportCaption));
    SetHelpContextOf(this, kReportHelpContext);
    setMinimumSize(360, 380);
    auto* layout = new QVBoxLayout(this);
    auto* lbHeader = new QLabel(Tr(rsReportHeader), this);
    edHeader_ = new QLineEdit(logic_.Header, this);
    edHeader_->setObjectName(QStringLiteral("edtReportHeader"));
    lbHeader->setBuddy(edHeader_);
    layout->addWidget(lbHeader);
    layout->addWidget(edHeader_);
    layout->addWidget(new QLabel(Tr(rsReportSections), this));
    sections_ = new QListWidget(this);
    sections_->setObjectName(QStringLiteral("cgSections"));
    for (const TReportItem& item : logic_.Items()) {
        auto* row = new QListWidgetItem(item.Caption, sections_);
        row->setFlags(item.Enabled ? (Qt::ItemIsEnabled | Qt::ItemIsUserCheckable) : Qt::NoItemFlags);
        row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(sections_, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr(QStringLiteral("O&K"), QStringLiteral("PropDefs")), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Tr(QStringLiteral("О&тмена"), QStringLiteral("PropDefs")),
                                             QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(Tr(QStringLiteral("С&правка"), QStringLiteral("PropDefs")),
                                           QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    // accept is virtual, so naming QDialog::accept here still runs the override below, which
    // writes the report before closing.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kReportHelpContext); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpContext(kReportHelpContext); });
}

// Copies the edits back into the logic before Make reads them. On an EMaterialsError the message
// is shown and the window stays open with the user's choices; other exceptions pass through. If
// only the opener fails, the report has already been written and remains.
void TfrmHtmlReport::accept() {
    logic_.Header = edHeader_->text();
    for (int row = 0; row < sections_->count() && row < int(logic_.Items().size()); ++row)
        logic_.Items()[size_t(row)].Checked = sections_->item(row)->checkState() == Qt::Checked;
    try {
        const QString path = logic_.Make(QCoreApplication::applicationDirPath());
        if (Opener()) Opener()(path);
    } catch (const EMaterialsError& e) {
        ShowErrorMessage(e.Message());
        return;
    }
    QDialog::accept();
}

void SetReportOpener(std::function<void(const QString& path)> opener) {
    // An empty function brings the desktop opener back, so the stored one is always callable.
    Opener() = opener ? std::move(opener) : OpenWithDesktop;
}

void OpenReportFile(const QString& path) {
    if (Opener()) Opener()(path);
}

void ShowObjectHtmlReport(om::Object* object) {
    if (!object) return;
    TObjectHtmlReportLogic logic(object);
    TfrmHtmlReport window(logic);
    if (logic.HasDialog()) {
        ExecModal(window);
    } else {
        // For an object without a page the window is never shown; accept is called directly, with
        // no rows to copy, and still gives the same writing, opening and error message.
        window.accept();
    }
}

}  // namespace materials
