// Writes the case classes of the basic plane as Qt's case mappings make them, for TextNarrowing.cpp: characters that
// any of the mappings (upper, lower, title, folding) ties together share a class; a class some member of which stands
// in a one-to-many mapping ("ß" -> "SS", "ﬁ" -> "FI", "İ" -> "i̇") is marked, as the full mappings of whole strings
// may change lengths there. Made once when the program is built, so that a program's first search does not walk
// every character of the plane.
//
//   materials_case_classes_gen <output file>
// The output is a C++ array: each class (of more than one character, or marked) as the count of its characters, its
// mark (1 marked, 0 not) and its characters in code order, the classes one after another, a zero count after the last.
#include <QChar>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <vector>

namespace {

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

struct Classes {
    std::vector<char16_t> parent = std::vector<char16_t>(0x10000);
    char16_t Find(char32_t c) const {
        char16_t at = char16_t(c);
        while (parent[at] != at) at = parent[at];
        return at;
    }
    void Unite(char32_t a, char32_t b) {
        const char16_t ra = Find(a), rb = Find(b);
        if (ra != rb) parent[std::max(ra, rb)] = std::min(ra, rb);
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: materials_case_classes_gen <output file>\n", stderr);
        return 2;
    }
    Classes classes;
    std::iota(classes.parent.begin(), classes.parent.end(), 0);
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (IsSurrogate(u)) continue;
        for (char32_t m : {QChar::toCaseFolded(u), QChar::toUpper(u), QChar::toLower(u), QChar::toTitleCase(u)})
            if (m != u && m < 0x10000 && !IsSurrogate(m)) classes.Unite(u, m);
    }
    std::vector<bool> expands(0x10000, false);
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (IsSurrogate(u) || !(QChar::isLower(u) || QChar::isUpper(u) || QChar::isTitleCase(u))) continue;
        const QString one{QChar(char16_t(u))};
        for (const QString& mapped : {one.toUpper(), one.toLower(), one.toCaseFolded()}) {
            if (mapped.size() == 1) continue;
            expands[classes.Find(u)] = true;
            for (QChar c : mapped) expands[classes.Find(c.unicode())] = true;
        }
    }
    std::map<char16_t, std::vector<char16_t>> members;  // by root, in code order
    for (char32_t u = 0; u < 0x10000; ++u)
        if (!IsSurrogate(u)) members[classes.Find(u)].push_back(char16_t(u));
    QString text = QStringLiteral("// Made by materials_case_classes_gen when the program was built.\n"
                                  "static const char16_t kCaseClasses[] = {\n");
    int column = 0;
    const auto put = [&](unsigned value) {
        text += QStringLiteral("0x%1,").arg(value, 4, 16, QLatin1Char('0'));
        if (++column % 12 == 0) text += u'\n';
    };
    for (const auto& [root, chars] : members) {
        if (chars.size() < 2 && !expands[root]) continue;
        put(unsigned(chars.size()));
        put(expands[root] ? 1 : 0);
        for (char16_t c : chars) put(c);
    }
    put(0);
    text += QStringLiteral("\n};\n");
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0) {
        std::fprintf(stderr, "materials_case_classes_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
