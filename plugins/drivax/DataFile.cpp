/*
 * Reads and writes the calculation's data file, reads the settings for decimals, and creates the
 * temporary result file. Reading takes the subject and input sections, collects them in a local
 * struct and then copies them to DriveState. Writing produces the result and input sections from
 * the state. The result file is created in a folder that is first checked to be private to the
 * current user.
 */
#include "plugins/drivax/DataFile.h"

#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"
#include "plugins/drivax/IniFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plugins::drivax {

namespace {

const QString kSubjectSection = QStringLiteral("SubjectCalc");
const QString kInputSection = QStringLiteral("IniData");
const QString kResultSection = QStringLiteral("CalcData");

// The values a data file gives, gathered before any of them reaches the state.
struct DataFileInputs {
    QString subject;
    double A_ = 0;
    double U_ = 1;
    int Zmax = 6;
    int TypeBelt = 1;
    double N1 = 0;
    double Kf = 1;
    double N = 0;
    double D1 = 90;
};

// Accepts the names as well as the digits that WriteDataFile stores. Any other text keeps the
// current type, while a missing key arrives here as "tbCordCord" and gives 1.
int readBeltType(const QString& text, int current) {
    if (text == QStringLiteral("tbCordCord") || text == QStringLiteral("1")) {
        return 1;
    }
    if (text == QStringLiteral("tbCordFabric") || text == QStringLiteral("0")) {
        return 0;
    }
    return current;
}

// The whole trimmed text must be an integer: " 7 " gives 7, while "6.0" or an empty text gives the
// default.
int readIniInteger(const QString& text, int defaultValue) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

// A folder that only its owner can enter; symbolic links and folders of other users are refused.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    // The mask 077 covers the group and other permission bits. Mode 0700 passes; 0750 leaves 050
    // and is refused. Because lstat looks at a link itself, a link to a folder fails S_ISDIR.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// An existing entry is accepted at first, since an earlier run may have made the folder. The check
// that follows then decides, and it also turns away a plain file of that name.
bool makePrivateFolder(const QString& path) {
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    return isPrivateFolder(path);
}

}  // namespace

double DrivaxStrToFloat0(const QString& text) {
    return StrToFloat0(CommaToPoint(text.trimmed()));
}

QString SaveRealText(const DriveState& state, double x) {
    return TrimPrintable(FormatFixed(15, state.SizeDecimalSave, x));
}

void ReadDataFile(DriveState& state, const QString& path) {
    IniFile ini;
    ini.Load(path);  // throws before anything changes
    ApplyDataFile(state, ini);
}

void ApplyDataFile(DriveState& state, const IniFile& ini) {
    DataFileInputs in;
    QStringList lines;
    // The keys of this section don't matter; its values, in the order the file object returns
    // them, become the lines of the subject.
    for (const IniFile::Entry& e : ini.SectionEntries(kSubjectSection)) {
        lines.push_back(e.second);
    }
    in.subject = lines.join(u'\n');
    in.A_ = DrivaxStrToFloat0(ini.Value(kInputSection, QStringLiteral("A_"), QStringLiteral("0.0")));
    in.U_ = DrivaxStrToFloat0(ini.Value(kInputSection, QStringLiteral("U_"), QStringLiteral("1.0")));
    in.Zmax = readIniInteger(ini.Value(kInputSection, QStringLiteral("Zmax"), QStringLiteral("6")), 6);
    // Reads the old state.TypeBelt as the fallback, so this must run before the state is
    // overwritten below.
    in.TypeBelt = readBeltType(ini.Value(kInputSection, QStringLiteral("TypeBelt"), QStringLiteral("tbCordCord")),
                               state.TypeBelt);
    in.N1 = DrivaxStrToFloat0(ini.Value(kInputSection, QStringLiteral("N1"), QStringLiteral("0.0")));
    in.Kf = DrivaxStrToFloat0(ini.Value(kInputSection, QStringLiteral("Kf"), QStringLiteral("1.0")));
    in.N = DrivaxStrToFloat0(ini.Value(kInputSection, QStringLiteral("N"), QStringLiteral("0.0")));
    in.D1 = DrivaxStrToFloat0(ini.Value(kInputSection, QStringLiteral("D1"), QStringLiteral("90.0")));

    state.SubjectText = in.subject;
    state.A_ = in.A_;
    state.U_ = in.U_;
    state.Zmax = in.Zmax;
    state.TypeBelt = in.TypeBelt;
    state.N1 = in.N1;
    state.Kf = in.Kf;
    state.N = in.N;
    state.D1 = in.D1;
}

void WriteDataFile(DriveState& state, const QString& path) {
    // While this is set, CalcWindowLogic::CheckInput leaves the state alone.
    state.Loading = true;
    IniFile ini;
    auto real = [&](const QString& key, double x) { ini.SetValue(kResultSection, key, SaveRealText(state, x)); };
    ini.SetValue(kResultSection, QStringLiteral("NameBelt"), state.Section.NAME);
    ini.SetValue(kResultSection, QStringLiteral("NtdBelt"), state.Section.NTD);
    ini.SetValue(kResultSection, QStringLiteral("Z"), QString::number(state.Z));
    real(QStringLiteral("A"), state.A);
    real(QStringLiteral("L"), state.L);
    real(QStringLiteral("U"), state.U);
    // The pulley arrays are used from index 1, which matches the key suffixes: PUL_De[2] is stored
    // as "PUL_De_2".
    for (int i = 1; i <= 2; ++i) {
        const QString n = QString::number(i);
        real(i == 1 ? QStringLiteral("D1") : QStringLiteral("D2"), i == 1 ? state.D1 : state.D2);
        real(QStringLiteral("PUL_Fi_") + n, state.PUL_Fi[i]);
        real(QStringLiteral("PUL_De_") + n, state.PUL_De[i]);
        real(QStringLiteral("PUL_H_") + n, state.PUL_H[i]);
        real(QStringLiteral("PUL_B1_") + n, state.PUL_B1[i]);
        real(QStringLiteral("PUL_E_") + n, state.PUL_E[i]);
        real(QStringLiteral("PUL_F_") + n, state.PUL_F[i]);
        real(QStringLiteral("PUL_S_") + n, state.PUL_S[i]);
    }
    real(QStringLiteral("PUL_BP"), state.PUL_BP);
    real(QStringLiteral("PUL_B"), state.PUL_B);

    // The inputs are stored beside the results under the keys that ApplyDataFile looks up.
    auto input = [&](const QString& key, double x) { ini.SetValue(kInputSection, key, SaveRealText(state, x)); };
    input(QStringLiteral("A_"), state.A_);
    input(QStringLiteral("U_"), state.U_);
    ini.SetValue(kInputSection, QStringLiteral("Zmax"), QString::number(state.Zmax));
    // The file keeps the belt type as a number: hosts read "1" or "0".
    ini.SetValue(kInputSection, QStringLiteral("TypeBelt"), state.TypeBelt == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    input(QStringLiteral("N1"), state.N1);
    input(QStringLiteral("Kf"), state.Kf);
    input(QStringLiteral("N"), state.N);
    try {
        ini.Save(path);
    } catch (...) {
        // Loading has to be cleared on failure too, or the input window would go on ignoring its
        // edits. The error is then passed on to the caller.
        state.Loading = false;
        throw;
    }
    state.Loading = false;
}

// Returns true when at least one settings file could be loaded, even if it lacks the section. The
// three values are set in either case.
bool ReadDecimalsConfig(DriveState& state) {
    const int defaults[3] = {4, 8, 5};
    int* values[3] = {&state.SizeDecimalEdit, &state.SizeDecimalSave, &state.SizeDecimalViewR};
    const QString keys[3] = {QStringLiteral("SizeDecimalEdit"), QStringLiteral("SizeDecimalSave"),
                             QStringLiteral("SizeDecimalViewR")};
    for (int i = 0; i < 3; ++i) {
        *values[i] = defaults[i];
    }
    bool read = false;
    // The user's file is read last and wins as a whole. If it sets just SizeDecimalEdit, the other
    // two return to the defaults 8 and 5, whatever the module's file said.
    for (const QString& folder : {state.ModuleFolder, state.UserFolder}) {
        const QString path = folder + QStringLiteral("Kestrum.Ini");
        // The file name is appended directly, so folders must end with a separator. An empty
        // folder is skipped, as it would otherwise mean the working directory.
        if (folder.isEmpty() || !QFile::exists(path)) {
            continue;
        }
        IniFile ini;
        try {
            ini.Load(path);
        } catch (const PluginError&) {
            continue;  // an unreadable settings file is the same as a missing one
        }
        for (int i = 0; i < 3; ++i) {
            *values[i] = readIniInteger(ini.Value(QStringLiteral("Config_Murtex"), keys[i], QString::number(defaults[i])),
                                        defaults[i]);
        }
        read = true;
    }
    // Runs after both files, so it checks the final values. A SizeDecimalEdit of 12 falls back to
    // 4; it is not cut to 8.
    for (int i = 0; i < 3; ++i) {
        if (*values[i] < 0 || *values[i] > 8) {
            *values[i] = defaults[i];
        }
    }
    return read;
}

// The returned path ends with a slash, so callers append a file name directly. A runtime directory
// that is unset, relative or not private leads to the fallback, and so does a subfolder that can't
// be made.
QString PrivateRuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(QFile::decodeName(runtime))) {
        const QString folder = QFile::decodeName(runtime) + QStringLiteral("/drivax");
        if (makePrivateFolder(folder)) {
            return folder + u'/';
        }
    }
    // The temporary directory may be shared, so the user id keeps the folders of different users
    // apart. If another user already holds this name, the check fails and the function throws.
    const QString fallback = QDir::tempPath() + QStringLiteral("/drivax-%1").arg(::getuid());
    if (makePrivateFolder(fallback)) {
        return fallback + u'/';
    }
    throw PluginError(QStringLiteral("Нет личной временной папки пользователя для файла результатов"));
}

QString CreateRuntimeResultFile() {
    QByteArray pattern = QFile::encodeName(PrivateRuntimeFolder() + QStringLiteral("drivax-XXXXXX.tas"));
    // Replaces the six X characters in the buffer and creates the file in one step, so the name
    // can't already be in use. The 4 is the length of ".tas" and must change with the suffix. The
    // empty file stays after the descriptor is closed, for the caller to open by name.
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) {
        throw PluginError(QStringLiteral("Не удалось создать файл результатов"));
    }
    ::close(fd);
    return QFile::decodeName(pattern);
}

}  // namespace plugins::drivax
