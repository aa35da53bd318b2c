#include "plugins/spring/MaterialLink.h"

#include "plugins/common/PluginError.h"
#include "plugins/common/TextRoutines.h"

#include <dlfcn.h>

#include <cmath>
#include <limits>

namespace plugins::spring {

namespace {

// The picker's entry point: owner window, request, a flag byte (always 0), the answer it keeps, the
// status it sets (1: a material was chosen).
using MelvaneEntry = void (*)(void* owner, const char* request, unsigned char flag, const char** answer,
                              unsigned char* status);

QString requestNumber(double value) {
    return FormatFixed(10, 3, value).trimmed();
}

// A word of the answer, as the picker's text protocol types it.
struct AnswerWord {
    QString text;
    bool empty = false;
};

double answerNumber(const AnswerWord& word) {
    bool ok = false;
    const double value = word.empty ? 0 : StrToFloatOk(word.text, ok);
    if (!ok) {
        throw PluginError(QStringLiteral("В ответе выбора материала «%1» не число ('%1' is not a valid floating point value)")
                              .arg(word.text));
    }
    return value;
}

// A flag is a 32-bit integer: a number beyond that range (or not a number) makes the answer malformed.
int answerFlag(const AnswerWord& word) {
    const double rounded = std::nearbyint(answerNumber(word));
    if (!(rounded >= std::numeric_limits<int>::min() && rounded <= std::numeric_limits<int>::max())) {
        throw PluginError(QStringLiteral("В ответе выбора материала «%1» не целое число ('%1' is not a valid integer value)")
                              .arg(word.text));
    }
    return int(rounded);
}

}  // namespace

MaterialRecord MaterialRequestRecord(const SpringState& s) {
    MaterialRecord r;
    r.name = s.materialName;
    r.values = {s.Ro, 0, s.G, 0, s.InpTau, 0, 0};
    r.flags = {1, 0, 1, 0, 1, 0, 0};
    return r;
}

QString BuildMaterialRequest(const MaterialRecord& record) {
    QString name = record.name;
    if (QString(name).remove(u' ').isEmpty() || name.contains(u'#')) {
        name = QStringLiteral("_");
    }
    QString request = name + u'#';
    for (std::size_t i = 0; i < record.values.size(); ++i) {
        request += requestNumber(record.values[i]) + u'#' + QString::number(record.flags[i]) + u'#';
    }
    return request;
}

MaterialRecord ParseMaterialAnswer(const QString& answer) {
    const QStringList split = answer.split(u'#', Qt::SkipEmptyParts);
    QList<AnswerWord> words;
    for (qsizetype i = 0; i < split.size() && i < 15; ++i) {
        words.push_back({split[i]});
    }
    // Positions that begin with "_" are empty; the pass stops at the first empty word.
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i].text.isEmpty()) {
            break;
        }
        if (words[i].text.startsWith(u'_')) {
            words[i] = {QString(), true};
        }
    }
    while (words.size() < 15) {
        words.push_back({QString(), true});
    }
    MaterialRecord r;
    r.name = words[0].text;
    for (std::size_t i = 0; i < 7; ++i) {
        r.values[i] = answerNumber(words[qsizetype(1 + 2 * i)]);
        r.flags[i] = answerFlag(words[qsizetype(2 + 2 * i)]);
    }
    return r;
}

bool LibraryMaterialPicker::Call(QWidget* owner, const QString& request, QString& answer, int& status) {
    void* library = dlopen(path_.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    auto entry = reinterpret_cast<MelvaneEntry>(dlsym(library, "EXP_Melvane"));
    if (entry == nullptr) {
        dlclose(library);
        return false;
    }
    const QByteArray requestBytes = request.toUtf8();
    const char* answerText = nullptr;
    unsigned char statusByte = 0;
    entry(owner, requestBytes.constData(), 0, &answerText, &statusByte);
    // The text belongs to the library: copied before the library goes.
    answer = answerText != nullptr ? QString::fromUtf8(answerText) : QString();
    status = statusByte;
    dlclose(library);
    return true;
}

MaterialRecord PickMaterial(SpringState& s, MaterialPicker& picker, QWidget* owner) {
    MaterialRecord record = MaterialRequestRecord(s);
    QString answer;
    int status = 0;
    if (!picker.Call(owner, BuildMaterialRequest(record), answer, status)) {
        return record;
    }
    if (status != 1 || QString(answer).remove(u' ').size() < 16) {
        return MaterialRecord{};
    }
    record = ParseMaterialAnswer(answer);
    s.materialName = record.name.left(ShortTextLimit);
    s.Ro = record.values[0];
    s.G = record.values[2];
    s.InpTau = record.values[4];
    return record;
}

}  // namespace plugins::spring
