/*
 * Keeps the state of the locator and turns it into a select expression over the base expression.
 * Condition names the argument as a variable and ArgumentVariables supplies its value, so both
 * have to be taken from the same state for one evaluation. The view reports picks, typing and keys
 * here, and the logic answers through its callbacks.
 */
#include "materials/controls/LocatorLogic.h"

#include <QRegularExpression>

namespace materials {

// Raises OnSelectItem but not OnMethodChange, which is kept for picks made in the view.
void TlxLocatorLogic::SetMethod(TlxLocatorMethod m) {
    if (m == method_) return;
    method_ = m;
    if (OnSelectItem) OnSelectItem(static_cast<int>(m));
}

void TlxLocatorLogic::SetLocatorButton(bool v) { locatorButton_ = v; }

// For lmSQLLike "ab*c?" becomes "ab%c_", and outer blanks stay part of the pattern.
QString TlxLocatorLogic::Value() const {
    if (method_ != lmSQLLike) return text_.trimmed();
    QString v = text_;
    v.replace(u'*', u'%');
    v.replace(u'?', u'_');
    return v;
}

// The equality tests upper-case the attribute because ArgumentVariables upper-cases the value.
// With attribute Name and argument x, lmFullHit gives "Name.toUpper=x".
QString TlxLocatorLogic::Condition() const {
    if (!active_) return QStringLiteral("true");
    switch (method_) {
    case lmBeginFrom:
        return QStringLiteral("%1.subString(1,%2.length).toUpper=%2").arg(attribute_, argument_);
    case lmContain: return QStringLiteral("%1.regExpMatch(%2)").arg(attribute_, argument_);
    case lmFullHit: return QStringLiteral("%1.toUpper=%2").arg(attribute_, argument_);
    case lmSQLLike: return QStringLiteral("%1.sqlLikeCaseInsensitive(%2)").arg(attribute_, argument_);
    }
    return QStringLiteral("true");
}

QString TlxLocatorLogic::Expression() const {
    return QStringLiteral("%1->select(%2)").arg(baseExpression_, Condition());
}

om::ocl::Variables TlxLocatorLogic::ArgumentVariables() const {
    om::ocl::Variables vars;
    if (argument_.isEmpty()) return vars;
    // "Contains" looks for the typed text as it stands: characters that mean something in a pattern are escaped.
    const QString value = Value().toUpper();
    // For lmContain a typed "a.b" is passed as "A\.B", so the dot matches just a dot.
    vars.set(argument_, om::ocl::Value(method_ == lmContain ? QRegularExpression::escape(value) : value));
    return vars;
}

void TlxLocatorLogic::Loaded() {
    items_.clear();
    for (int i = 0; i < LocatorMethodCount; ++i) items_ << LocatorMethodCaption(static_cast<TlxLocatorMethod>(i));
    // The form's stored kind is overridden: every locator starts on "contains".
    method_ = lmContain;
    if (OnSelectItem) OnSelectItem(static_cast<int>(lmContain));
}

void TlxLocatorLogic::MethodPicked(int index) {
    // A list without a selection reports -1, which leaves the method as it was.
    if (index < 0 || index >= LocatorMethodCount) return;
    method_ = static_cast<TlxLocatorMethod>(index);
    if (OnMethodChange) OnMethodChange();
}

void TlxLocatorLogic::TextChanged(const QString& text) {
    text_ = text;
    // With the locator button on, typing is stored silently and the owner waits for Search.
    if (!locatorButton_ && OnValueChange) OnValueChange();
}

bool TlxLocatorLogic::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_S && (modifiers & Qt::ControlModifier) && !Value().isEmpty()) {
        Search();
        return true;
    }
    if (IsShortCut(cancelShortCut_, key, modifiers)) {
        if (OnCancelShortCut) OnCancelShortCut();
        return true;
    }
    return false;
}

void TlxLocatorLogic::Search() {
    if (OnSearch) OnSearch();
}

}  // namespace materials
