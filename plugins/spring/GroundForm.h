#pragma once

// Switches every button and menu command of a form off and gives each its earlier state back, so that
// a form can be held still while it works.

#include <QList>
#include <QPointer>

class QObject;
class QWidget;

namespace plugins::spring {

class GroundForm {
public:
    void Ground(QWidget* form);
    void UnGround();
    bool Grounded() const { return !saved_.isEmpty(); }

private:
    struct Saved {
        QPointer<QObject> object;
        bool enabled;
    };
    QList<Saved> saved_;
};

}  // namespace plugins::spring
