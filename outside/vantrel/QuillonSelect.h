#pragma once
// vantrel-host select: the host's road to the standard-parts client. Loads the component Quillon by absolute
// path, connects, sets the instrument options and calls its select entry; a positioning answer is answered
// by calling again with the placement values replaced (--place), a measurement answer with the measured
// value (--measure); each round prints command, location, parameter text and response. --steps plays user
// steps on the component's windows.

#include <QStringList>
#include <QTextStream>

namespace outside::vantrel {

class QuillonSelect {
public:
    QuillonSelect(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}
    // The exit code: 0 done, 1 the component failed, 2 a usage error.
    int Run(const QStringList& arguments);
    static QString Usage();

private:
    QTextStream& out_;
    QTextStream& err_;
};

// Replaces the values of "[name][value]" placement pairs whose name is given ("name=value" items).
QString ReplacePlacementValues(const QString& location, const QStringList& places);

// The steps a user takes on the component's windows, each when a modal window is up:
//   tab <n>                choose tab n of the catalog tree
//   select <text>          select the tree item (else list item) of that text
//   double-click <text>    double-click the tree item (else list item) of that text
//   param <text>           double-click the row of the parameter tree of that name
//   filter <col> <text>    choose a value in the filter list of a column of the parameter table
//   free <col> <text>      type a free value into a column's filter and apply it
//   row <n>                choose row n of the parameter table
//   button <name>          click the button (or trigger the action) of that object name
//   answer <ok|yes|no>     answer the message box that is up
//   wait <ms>              wait
//   screenshot <file>      save a picture of the window that is up
// Returns the steps it does not understand.
QStringList BadSelectSteps(const QStringList& steps);

}  // namespace outside::vantrel
