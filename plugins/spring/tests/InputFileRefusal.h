#pragma once
// What both spring plug-ins' tests of their input files expect of a refused file.

#include "platform/testing/CaseName.h"
#include "plugins/common/PluginError.h"
#include "plugins/spring/SpringCore.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace plugins::spring::testing {

// A line of an input file replaced by a value its field would refuse.
struct OutOfRangeLine {
    int line;  // 1-based
    const char* text;
};

// A row's name: its line and its text ("12_78500").
struct OutOfRangeLineName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        return suite::testing::CaseName(info.param.line, info.param.text);
    }
};

// The load must fail with an error naming the file and the line, in the user's words.
template <class Load>
void ExpectFileRefused(Load load, const QString& path, const OutOfRangeLine& c) {
    try {
        load(path);
        ADD_FAILURE() << "line " << c.line << " = " << c.text << " was taken";
    } catch (const PluginError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("строка %1: «%2»").arg(c.line).arg(QString::fromLatin1(c.text))))
            << e.what();
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
    }
}

// What an input file leaves in the state, value by value, to be compared.
inline QStringList LoadedValues(const SpringState& s) {
    QStringList values{s.materialName, QString::number(s.Klass), QString::number(s.Typ)};
    for (double v : {s.Clearance, s.D1, s.L_Right_Hook, s.L_Left_Hook, s.F0, s.n2, s.n3, s.F1, s.F2, s.targetH,
                     s.targetL2, s.G, s.Ro, s.InpTau, s.deltaN, s.n, s.d, s.L0}) {
        values << QString::number(v, 'g', 17);
    }
    return values;
}

// The file `bad`, which is `good` with the line `c.line` out of range, is refused whole: the load names the file and
// the line, and `state` keeps every value it had. `good` is taken, before the refused file and after it.
template <class Load>
void ExpectOnlyTheLineRefused(Load load, SpringState& state, const QString& good, const QString& bad, const OutOfRangeLine& c) {
    const SpringState before = state;
    EXPECT_NO_THROW(load(good)) << "the same file with the value in range";
    const QStringList taken = LoadedValues(state);
    EXPECT_NE(taken, LoadedValues(before)) << "the file in range is taken";
    state = before;
    ExpectFileRefused(load, bad, c);
    EXPECT_EQ(LoadedValues(state), LoadedValues(before)) << "nothing of the refused file is taken";
    EXPECT_NO_THROW(load(good)) << "a file in range loads after the refused one";
    EXPECT_EQ(LoadedValues(state), taken);
}

// A line of an input file as a form takes it: shown in its field, or refused, the message naming a line.
enum class LineOutcome { Shown, OutOfRange, NotANumber, NotAWholeNumber };

struct InputLineCase {
    const char* name;
    int line;          // 1-based
    const char* text;  // the line's text in the file
    LineOutcome outcome;
    const char* shown = nullptr;  // what the form shows of the value (Shown); the state's value where no field shows it
    int namedLine = 0;            // the line the refusal names, when another than `line` (decided by a later line)
};

// Loads `lines` with the line of `c` replaced, through `load` (a form's loading of a file written at `path`), and
// checks what the form shows of that line's value (`shownOf(line)`) or that the refusal names the line and the file
// and leaves what the form shows as it was.
template <class Load, class ShownOf>
void ExpectInputLine(Load load, ShownOf shownOf, const QString& path, QStringList lines, const InputLineCase& c) {
    lines[c.line - 1] = QString::fromUtf8(c.text);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QStringLiteral("\r\n")).toLocal8Bit());
    }
    if (c.outcome == LineOutcome::Shown) {
        ASSERT_NO_THROW(load(path));
        EXPECT_EQ(shownOf(c.line), QString::fromUtf8(c.shown));
        return;
    }
    const QString shownBefore = shownOf(c.line);
    const int named = c.namedLine != 0 ? c.namedLine : c.line;
    const QString reason = c.outcome == LineOutcome::NotANumber        ? QStringLiteral(" не число")
                           : c.outcome == LineOutcome::NotAWholeNumber ? QStringLiteral(" не целое число")
                                                                       : QStringLiteral(" вне допустимых значений");
    try {
        load(path);
        ADD_FAILURE() << "line " << c.line << " «" << c.text << "» was taken";
    } catch (const PluginError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("строка %1: «%2»%3").arg(named).arg(lines[named - 1].trimmed(), reason)))
            << e.what();
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
    }
    EXPECT_EQ(shownOf(c.line), shownBefore) << "a refused file changes nothing the form shows";
}

}  // namespace plugins::spring::testing
