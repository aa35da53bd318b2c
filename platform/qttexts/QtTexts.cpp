#include "platform/qttexts/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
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

// One for each library that installs the texts, never a child of the application: a plug-in's library may be
// unloaded while the application goes on, and the application must not then delete an object whose code went with
// it. The translator takes itself out of the application when the library goes.
MissingQtTexts& OwnMissingQtTexts() {
    static MissingQtTexts texts;
    return texts;
}

// The application the texts above were given to, by this library.
QPointer<QCoreApplication>& MissingTextsApplication() {
    static QPointer<QCoreApplication> application;
    return application;
}

}  // namespace

bool InstallQtRussianTexts() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    // Asked before Qt's translation (the last installed is asked first), answering only what it lacks.
    if (MissingTextsApplication() != application) {
        MissingTextsApplication() = application;
        QCoreApplication::installTranslator(&OwnMissingQtTexts());
    }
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
    // Still asked before it.
    QCoreApplication::removeTranslator(&OwnMissingQtTexts());
    QCoreApplication::installTranslator(&OwnMissingQtTexts());
    application->setProperty(kInstalledMark, true);
    return true;
}

}  // namespace qttexts
