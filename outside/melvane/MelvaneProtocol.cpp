/*
 * Converts between the "#"-separated wire text and `MaterialChoice`. Reading refuses a malformed
 * text as a whole; writing puts numbers out with three decimals.
 */
#include "outside/melvane/MelvaneProtocol.h"

#include <QStringList>

namespace outside::melvane {

namespace {

QString wireNumber(double value) {
    return QString::number(value, 'f', 3);
}

}  // namespace

std::optional<MaterialChoice> ParseRequest(const QString& text) {
    if (!text.endsWith(u'#')) {
        return std::nullopt;
    }
    // The closing "#" is cut first, or the split would give an empty sixteenth field.
    const QStringList fields = text.left(text.size() - 1).split(u'#');
    if (fields.size() != 15) {
        return std::nullopt;
    }
    MaterialChoice choice;
    choice.name = fields[0] == QStringLiteral("_") ? QString() : fields[0];
    for (int i = 0; i < 7; ++i) {
        bool okValue = false;
        bool okFlag = false;
        // Pair i lies at 1 + 2i and 2 + 2i: the last, i = 6, takes fields 13 and 14 of 0 to 14.
        choice.values[std::size_t(i)] = fields[1 + 2 * i].toDouble(&okValue);
        choice.flags[std::size_t(i)] = fields[2 + 2 * i].toInt(&okFlag);
        if (!okValue || !okFlag) {
            return std::nullopt;
        }
    }
    return choice;
}

QString BuildAnswer(const MaterialChoice& choice) {
    // A name that cannot be sent goes out as "_", which `ParseRequest` reads as no name.
    QString answer = (IsSendableName(choice.name) ? choice.name : QStringLiteral("_")) + u'#';
    for (std::size_t i = 0; i < 7; ++i) {
        answer += wireNumber(choice.values[i]) + u'#' + QString::number(choice.flags[i]) + u'#';
    }
    return answer;
}

bool IsSendableName(const QString& name) {
    return !name.trimmed().isEmpty() && !name.contains(u'#');
}

}  // namespace outside::melvane
