#pragma once

#include <QPointer>
#include <QString>
#include <QWidgetAction>

namespace materials {

// A static toolbar item: its caption is shown as a label on every toolbar that links it.
class TdxBarStatic : public QWidgetAction {
    Q_OBJECT
public:
    explicit TdxBarStatic(QObject* owner);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

protected:
    QWidget* createWidget(QWidget* parent) override;
};

// A toolbar item that carries a control it does not own: the control is lent to the toolbar and taken back
// when the link goes, so the component that made it keeps it.
class TdxBarControlContainerItem : public QWidgetAction {
    Q_OBJECT
public:
    explicit TdxBarControlContainerItem(QObject* owner) : QWidgetAction(owner) {}
    ~TdxBarControlContainerItem() override;
    QWidget* Control() const { return control_; }
    void SetControl(QWidget* control) { control_ = control; }

protected:
    QWidget* createWidget(QWidget* parent) override;
    void deleteWidget(QWidget* widget) override;

private:
    QPointer<QWidget> control_;
    bool lent_ = false;
};

}  // namespace materials
