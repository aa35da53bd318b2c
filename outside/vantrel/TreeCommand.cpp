// vantrel-host tree: a container file or a document library shown as a tree in a window, or walked
// and changed by steps given on the command line (for scripts and tests).
#include <QApplication>
#include <QFileInfo>

#include "outside/vantrel/TreeWindow.h"
#include "outside/vantrel/VantrelHost.h"

namespace outside::vantrel {

// tree new <file> [--3d] | tree [--memory] <file> [step...] where a step is list, select:<path>, mkdir:<name>,
// item:<name>=<text>, rename:<name>, delete, comment:<line>[|<line>...], comments, text, copy, cut,
// paste, rebuild, save (a tree in memory), open:<file>, menus (the window's menu commands), show. Without
// steps (or with show) the window opens.
int VantrelHost::tree(const QStringList& words) {
    if (words.isEmpty()) return usage();
    if (words[0] == "new") {
        if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "--3d")) return usage();
        QString error;
        if (!TreeWindowLogic::NewLibrary(words[1], words.size() == 3, error)) {
            err_ << error << Qt::endl;
            return 1;
        }
        out_ << "made " << words[1] << Qt::endl;
        return 0;
    }
    // --memory: the tree works on a copy of the file in memory, written to the file by the step save.
    const bool inMemory = words[0] == "--memory";
    if (inMemory && words.size() < 2) return usage();
    TreeWindowLogic logic;
    if (!logic.Open(words[inMemory ? 1 : 0], inMemory)) {
        err_ << logic.Error() << Qt::endl;
        return 1;
    }
    const QStringList steps = words.mid(inMemory ? 2 : 1);
    bool show = steps.isEmpty();
    for (const QString& step : steps) {
        const QString verb = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        bool ok = true;
        if (verb == "list")
            for (const QString& line : logic.List()) out_ << line << Qt::endl;
        else if (verb == "select")
            ok = logic.Select(arg);
        else if (verb == "mkdir")
            ok = logic.NewSection(arg);
        else if (verb == "item")
            ok = logic.NewItem(arg.section(u'=', 0, 0), arg.section(u'=', 1));
        else if (verb == "rename")
            ok = logic.Rename(arg);
        else if (verb == "delete")
            ok = logic.Delete();
        else if (verb == "comment")
            ok = logic.SetComment(arg.split(u'|'));
        else if (verb == "comments")
            for (const QString& line : logic.Comment()) out_ << "comment: " << line << Qt::endl;
        else if (verb == "text")
            out_ << "text: " << logic.ItemText() << Qt::endl;
        else if (verb == "copy")
            ok = logic.Copy();
        else if (verb == "cut")
            ok = logic.Cut();
        else if (verb == "paste")
            ok = logic.Paste();
        else if (verb == "rebuild")
            ok = logic.Rebuild();
        else if (verb == "save")
            ok = logic.Save();
        else if (verb == "open")
            ok = logic.Open(arg);
        else if (verb == "show")
            show = true;
        else if (verb == "menus")
            for (const QString& line : TreeWindow(logic).MenuLines()) out_ << line << Qt::endl;
        else
            return usage();
        if (!ok) {
            err_ << step << ": " << logic.Error() << Qt::endl;
            return 1;
        }
    }
    if (!show) return 0;
    TreeWindow window(logic);
    ornil2::SetMainWindow(&window);
    window.Reload();
    window.show();
    const int code = QApplication::exec();
    ornil2::SetMainWindow(&mainWindow_);
    return code;
}

} // namespace outside::vantrel
