#pragma once
// A private world for option tests: the XDG folders, HOME, the runtime folder, the installation and
// the current folder all below one temporary folder; the application "vantrel" with its product
// path; fresh framework statics; message boxes recorded.
#include "platform/testing/RequiredTool.h"
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "ornil2/base/FileServices.h"
#include "ornil2/base/MessageBoxes.h"
#include "ornil2/base/Runtime.h"
#include "ornil2/base/SysUtils.h"
#include "ornil2/base/options/HostSystem.h"
#include "ornil2/base/options/IniOpt.h"
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/base/options/OptionStorages.h"
#include "ornil2/base/tests/FakeMessageService.h"
#include "outside/ornil1/IosFiles.h"

namespace ornil2::testing {

inline std::u16string u16(const QString& s) { return s.toStdU16String(); }
inline QString qs(const char16_t* s) { return QString::fromStdU16String(s ? s : u""); }

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the system python3 (Debian's modules: olefile) with a script; its standard output (empty when it failed).
// A missing python3 or module fails the test naming its package.
inline QByteArray python(const QString& script, const QStringList& args = {}) {
    QString failure;
    const QString program = suite::testing::FindRequiredProgram(QStringLiteral("python3"), QStringLiteral("python3"), failure);
    if (program.isEmpty()) {
        ADD_FAILURE() << failure.toStdString();
        return {};
    }
    QProcess p;
    p.start(program, QStringList{"-c", script} + args);
    p.waitForFinished(30000);
    if (p.exitCode() == 0) return p.readAllStandardOutput();
    // A script that failed may lack a module: each one it imports is asked for (Debian's are python3-<name>).
    static const QRegularExpression imports(QStringLiteral("^import ([\\w, ]+)$"), QRegularExpression::MultilineOption);
    for (auto it = imports.globalMatch(script); it.hasNext();) {
        for (const QString& name : it.next().captured(1).split(u',')) {
            const QString module = name.trimmed();
            const QString missing = suite::testing::CheckRequiredPythonModule(module, QStringLiteral("python3-") + module);
            if (!missing.isEmpty()) ADD_FAILURE() << missing.toStdString();
        }
    }
    return {};
}

class OptionsTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    MessageFixtureScope messages;
    QByteArray savedCwd;
    std::vector<std::pair<const char*, QByteArray>> savedEnv;

    QString path(const QString& rel) const { return root.path() + "/" + rel; }
    // The installation: <root>/vantrel/bin, its parent <root>/vantrel.
    QString app() const { return path("vantrel/bin"); }
    QString parent() const { return path("vantrel"); }
    QString userConfig() const { return path("config/Zorvan/Vantrel/13"); }
    QString systemConfig() const { return path("etc/Zorvan/Vantrel/13"); }
    QString cwd() const { return path("cwd"); }

    void setEnv(const char* name, const QString& value) {
        savedEnv.emplace_back(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* d : {"vantrel/bin", "config", "etc", "home", "cwd", "run"}) QDir().mkpath(path(d));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setEnv("XDG_CONFIG_HOME", path("config"));
        setEnv("XDG_CONFIG_DIRS", path("etc"));
        setEnv("HOME", path("home"));
        setEnv("XDG_RUNTIME_DIR", path("run"));
        setEnv(kRegistryFileVariable, "");
        savedCwd = QDir::currentPath().toLocal8Bit();
        QDir::setCurrent(cwd());
        init();
        restart();
    }

    void TearDown() override {
        DestroyOptionSingletons();
        SetInstallationFolder(u"");
        SetUniqueFileNameService(nullptr);
        SetFileAutosaveService(nullptr);
        SetSyFileObserver(nullptr);
        for (auto it = savedEnv.rbegin(); it != savedEnv.rend(); ++it) qputenv(it->first, it->second);
        QDir::setCurrent(QString::fromLocal8Bit(savedCwd));
    }

    // As at load: no container, fresh flags, the storages forgetting what they learnt.
    void restart() {
        DestroyOptionSingletons();
        ItOptionContainer::ResetStatics();
        ResetOptionStorages();
        ResetAPILog();
        InstallRegistryExport();
        SetApplicationName(u"vantrel");
        SetProductPath(u"Zorvan\\Vantrel\\13");
        SetInstallationFolder(u16(app()));
    }
};

} // namespace ornil2::testing
