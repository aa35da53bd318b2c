#pragma once
// The texts of a program's widgets shown as written (this library needs widgets; the picture guard does not).

namespace suite::pictures {

// The application's texts are shown as written, never as HTML: Qt reads any text that looks like HTML as rich text
// and decodes every picture it names (any format, any file: an object named <img src="...">, a catalog's value, a
// file's name), outside the guard. No tooltip or label of the suite is meant to be rich. An event filter of the
// application shows every widget's own tooltip and every item view's (its model's tooltip role, headers and tab
// bars included) as plain text, and makes every label plain text when it is first polished (before Qt measures or
// shows it: the labels of windows, status lines, message boxes and Qt's own dialogs), unless it was made rich text
// on purpose (Qt::RichText, its outside text escaped). Each deliverable that shows widgets calls it once it has its
// application (later calls change nothing); false without a widget application.
bool ShowTextsAsWritten();

}  // namespace suite::pictures
