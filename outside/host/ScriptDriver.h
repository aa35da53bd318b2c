#pragma once

// Acts on the plug-in's modal windows as a user would, step by step, so that a test or a screenshot
// can drive a dialogue without a person:
//   key:<keys>      post a key press to the active modal window ("key:Esc", "key:Alt+X")
//   accept, reject  end the active modal dialog
//   yes, no, ok     answer the message box that is up (its caption and text are printed)
//   shot:<file>     save a picture of the active modal window
//   window:<name>   wait until the active modal window is the one with this object name or title
//   click:<name>    click the button or run the command of the active modal window whose object name
//                   or text (without its "&" marks) is <name>
//   place           once the active modal window is on the screen, print where it stands and where the window
//                   it belongs to stands ("place: <name> x,y wxh over x,y wxh", "over none" without one)
// Each step waits until a modal window it can act on is up.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

namespace outside::host {

class ScriptDriver : public QObject {
public:
    using Printer = std::function<void(const QString&)>;
    ScriptDriver(QStringList steps, Printer print, QObject* parent = nullptr);

    bool Finished() const { return next_ >= steps_.size(); }
    // Steps that could not be understood; empty when the script is good.
    static QStringList BadSteps(const QStringList& steps);

private:
    void tick();
    bool runStep(const QString& step, QWidget* modal);

    QStringList steps_;
    Printer print_;
    qsizetype next_ = 0;
    QTimer timer_;
};

}  // namespace outside::host
