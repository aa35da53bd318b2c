#pragma once
// The component's help window: which page a help context, topic or keyword opens, and the window showing it.
//
//   ShowHelpContext(helpContext);  // F1 in a window

#include <QString>

namespace quillon {

// The component's help: HTML pages in the folder "Clients/Quillon" beside the library (where the help file
// "Clients\Quillon.chm" lay), shown in one help window. The folder holds "index.htm" (the contents),
// "contexts.txt" (lines "number=page" for the windows' help contexts), "keywords.txt" (lines "keyword=page")
// and the topic pages "<topic>.htm". Without the folder (or the page) nothing opens and nothing is said.
QString HelpFolder();
// Another folder (tests); empty puts the one beside the library back.
void SetHelpFolder(const QString& folder);

// The page a request opens; empty when none would.
QString HelpPageOfContext(int context);
QString HelpPageOfTopic(const QString& topic);
QString HelpPageOfKeyword(const QString& keyword);
QString HelpContentsPage();

// Opens the page in the help window (a window only when a Qt GUI application runs); false when nothing opens.
bool ShowHelpContext(int context);
bool ShowHelpTopic(const QString& topic);
bool ShowHelpKeyword(const QString& keyword);
bool ShowHelpContents();
// The page last opened (empty before the first).
QString LastShownHelpPage();
// Closes the help window (the component's unloading).
void CloseHelp();

}  // namespace quillon
