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
    application->setProperty(kInstalledMark, true);
    return true;
}

}  // namespace qttexts
