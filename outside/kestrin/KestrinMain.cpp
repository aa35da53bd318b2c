// The print utility's stand-in. Started as "kestrin Open" by the spring plug-ins' printer layer, it runs
// its own copy of the layer once: inside the utility the layer writes the current printer's
// capabilities (paper size, paper names, bins) into the capability files of the user's runtime folder.
// It shows no window.
#include "plugins/spring/PrinterCapabilities.h"

#include <QApplication>
#include <QPrinter>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "Open") != 0)) {
        std::fprintf(stderr, "usage: kestrin [Open]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QPrinter printer;
    plugins::spring::PrinterCapabilityLayer layer;
    if (!layer.InsideUtility()) {
        std::fprintf(stderr, "kestrin: the program must be named kestrin\n");
        return 2;
    }
    if (layer.folder.isEmpty()) {
        std::fprintf(stderr, "kestrin: no private runtime folder ($XDG_RUNTIME_DIR)\n");
        return 1;
    }
    layer.Refresh(plugins::spring::QtPrinterCapabilities(printer));
    return 0;
}
