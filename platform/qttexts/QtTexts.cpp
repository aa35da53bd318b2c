#include "platform/qttexts/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QVariant>

namespace qttexts {

namespace {

// The application carries the mark, so that deliverables loaded into one host (each with its own copy of this
// unit) install the translation once.
constexpr const char* kInstalledMark = "suiteQtRussianTexts";

// Texts Qt 6 asks for that the shipped Russian translation lacks: the file types the file dialogs and file models
// show ("Folder" in the type column), whose context was renamed in Qt 6 and is not in the translation yet.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !sourceText || qstrcmp(context, "QAbstractFileIconProvider") != 0) return {};
        static const struct {
            const char* source;
            const char* russian;
        } texts[] = {{"Drive", "Диск"},      {"Folder", "Папка"}, {"File Folder", "Папка"},
                     {"Shortcut", "Ярлык"},  {"Alias", "Ярлык"},  {"%1 File", "Файл %1"},
                     {"File", "Файл"}};
        for (const auto& text : texts)
            if (qstrcmp(sourceText, text.source) == 0) return QString::fromUtf8(text.russian);
        return {};
    }
};

}  // namespace

bool InstallQtRussianTexts() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    if (application->property(kInstalledMark).toBool()) return true;
    auto* translator = new QTranslator(application);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    // Asked first (the last installed is), answering only what the translation above lacks.
    QCoreApplication::installTranslator(new MissingQtTexts(application));
    application->setProperty(kInstalledMark, true);
    return true;
}

}  // namespace qttexts
