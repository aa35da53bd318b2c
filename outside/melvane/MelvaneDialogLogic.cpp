/*
 * Keeps the caller's request beside an editable text for each field the user may change, checks
 * the texts and turns them into the answer. Numbers stay text until then, so half-typed input can
 * be held; `Answer` converts without checking again.
 */
#include "outside/melvane/MelvaneDialogLogic.h"

namespace outside::melvane {

namespace {

bool positiveNumber(const QString& text, double& value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && value > 0;
}

}  // namespace

MelvaneDialogLogic::MelvaneDialogLogic(const MaterialChoice& request) : request_(request) {
    texts_[Name] = request.name;
    // Rounds to three decimals: 0.0004 is shown as "0.000", which `Problem` then refuses.
    texts_[Density] = QString::number(request.values[0], 'f', 3);
    texts_[ShearModulus] = QString::number(request.values[2], 'f', 3);
    texts_[AllowableStress] = QString::number(request.values[4], 'f', 3);
}

QString MelvaneDialogLogic::Problem() const {
    if (texts_[Name].trimmed().isEmpty()) {
        return QStringLiteral("Введите название материала");
    }
    if (texts_[Name].contains(u'#')) {
        return QStringLiteral("Название материала не может содержать знак #");
    }
    double value = 0;
    if (!positiveNumber(texts_[Density], value)) {
        return QStringLiteral("Плотность должна быть числом больше 0");
    }
    if (!positiveNumber(texts_[ShearModulus], value)) {
        return QStringLiteral("Модуль сдвига должен быть числом больше 0");
    }
    if (!positiveNumber(texts_[AllowableStress], value)) {
        return QStringLiteral("Допускаемое напряжение должно быть числом больше 0");
    }
    return {};
}

QString MelvaneDialogLogic::Answer() const {
    // Starts from the request, so the flags and the values not shown go back to the caller.
    MaterialChoice answer = request_;
    answer.name = texts_[Name].trimmed();
    answer.values[0] = texts_[Density].trimmed().toDouble();
    answer.values[2] = texts_[ShearModulus].trimmed().toDouble();
    answer.values[4] = texts_[AllowableStress].trimmed().toDouble();
    return BuildAnswer(answer);
}

}  // namespace outside::melvane
