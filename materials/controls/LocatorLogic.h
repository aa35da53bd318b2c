#pragma once

#include "materials/controls/LxCommon.h"

#include "platform/objectmodel/ocl/Interpreter.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace materials {

// The behaviour of the locator: a search kind and a typed value turned into a model expression that selects
// the matching elements of a base expression. The value itself never enters the expression's text: it
// reaches the expression as the variable named by Argument (ArgumentVariables).
class TlxLocatorLogic {
public:
    TlxLocatorMethod Method() const { return method_; }
    // Nothing when m is already current; else m is stored and the list selects its item.
    void SetMethod(TlxLocatorMethod m);
    QString Attribute() const { return attribute_; }
    void SetAttribute(const QString& a) { attribute_ = a; }
    QString Argument() const { return argument_; }
    void SetArgument(const QString& a) { argument_ = a; }
    QString BaseExpression() const { return baseExpression_; }
    void SetBaseExpression(const QString& e) { baseExpression_ = e; }
    // Off: the condition is "true", so Expression selects everything.
    bool Active() const { return active_; }
    void SetActive(bool a) { active_ = a; }
    bool LocatorButton() const { return locatorButton_; }
    void SetLocatorButton(bool v);
    TShortCut CancelShortCut() const { return cancelShortCut_; }
    void SetCancelShortCut(TShortCut s) { cancelShortCut_ = s; }

    // The value field's text as typed.
    QString Text() const { return text_; }
    // With lmSQLLike the text as typed with "*" made "%" and "?" made "_"; otherwise the trimmed text.
    QString Value() const;
    QString Condition() const;
    // BaseExpression->select(Condition).
    QString Expression() const;
    // What the owner's list evaluates: Expression while a value is typed, else BaseExpression.
    QString ListExpression() const { return Value().isEmpty() ? baseExpression_ : Expression(); }
    // The variables of that evaluation: the upper-cased value under the name Argument ("contains": escaped, so
    // that the text is looked for as it stands).
    om::ocl::Variables ArgumentVariables() const;

    // The search action (and the value field's button) is enabled exactly when the trimmed text is not empty.
    bool SearchEnabled() const { return !text_.trimmed().isEmpty(); }
    bool ButtonEnabled() const { return SearchEnabled(); }

    // The list's texts, in search-kind order, once loaded; empty before.
    QStringList MethodItems() const { return items_; }
    // Loading: the list filled, its second item (lmContain) selected whatever was stored.
    void Loaded();

    // What the view reports.
    void MethodPicked(int index);
    void TextChanged(const QString& text);
    // A key in the list or the value field; true when it was used.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The value field's button or the search action.
    void Search();

    std::function<void()> OnSearch;
    std::function<void()> OnMethodChange;
    std::function<void()> OnValueChange;
    std::function<void()> OnCancelShortCut;
    // Told when the list must select another item (the view follows Method).
    std::function<void(int index)> OnSelectItem;

private:
    TlxLocatorMethod method_ = lmBeginFrom;
    QString attribute_;
    QString argument_;
    QString baseExpression_;
    bool active_ = false;
    bool locatorButton_ = true;
    TShortCut cancelShortCut_;
    QString text_;
    QStringList items_;
};

}  // namespace materials
