#include "platform/qttexts/QtTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <QVariant>

#include <memory>

namespace qttexts {

namespace {

// The application carries the translation the suite's programs and libraries share, and how many of them use it:
// each has its own copy of this unit, so the application is the one place they all see.
constexpr const char* kSharedTranslator = "suiteQtRussianTexts";
constexpr const char* kSharedUsers = "suiteQtRussianTextsUsers";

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

QTranslator* sharedTranslator(const QCoreApplication& application) {
    return qobject_cast<QTranslator*>(application.property(kSharedTranslator).value<QObject*>());
}

// This program's or library's use of the shared translation. The texts above are its own (their code goes with
// it); the shared translation is a plain translator of Qt's, the application's child, which the last user takes
// out. Released when the library is unloaded or the program ends; an application that went first took its
// translators with it.
class ModuleUse {
public:
    ~ModuleUse() { Release(); }
    bool Holds(const QCoreApplication* application) const { return application_ && application_ == application; }
    void Take(QCoreApplication* application) {
        application_ = application;
        application->setProperty(kSharedUsers, application->property(kSharedUsers).toInt() + 1);
        QCoreApplication::installTranslator(&missing_);
    }
    void Release() {
        QCoreApplication* application = application_;
        application_ = nullptr;
        if (!application || application != QCoreApplication::instance()) return;
        QCoreApplication::removeTranslator(&missing_);
        const int users = application->property(kSharedUsers).toInt() - 1;
        if (users > 0) {
            application->setProperty(kSharedUsers, users);
            return;
        }
        QTranslator* translator = sharedTranslator(*application);
        application->setProperty(kSharedUsers, QVariant());
        application->setProperty(kSharedTranslator, QVariant());
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

private:
    QPointer<QCoreApplication> application_;
    MissingQtTexts missing_;
};

ModuleUse& moduleUse() {
    static ModuleUse use;
    return use;
}

// The application already shows Qt's texts as the Russian translation has them (the host's own translation).
bool applicationSpeaksRussian(const QTranslator& russian) {
    const QString yes = QCoreApplication::translate("QPlatformTheme", "&Yes");
    return yes != QLatin1String("&Yes") && yes == russian.translate("QPlatformTheme", "&Yes");
}

}  // namespace

bool InstallQtRussianTexts() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    ModuleUse& use = moduleUse();
    if (use.Holds(application)) return true;
    if (sharedTranslator(*application)) {
        use.Take(application);
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (applicationSpeaksRussian(*translator)) return true;
    translator->moveToThread(application->thread());
    translator->setParent(application);
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    application->setProperty(kSharedTranslator, QVariant::fromValue<QObject*>(translator.release()));
    use.Take(application);
    return true;
}

}  // namespace qttexts
