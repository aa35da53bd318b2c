// Model files the parts server sends for the 3D preview. None may crash or hang; a number that does not
// convert is the reader's own error. A model that loads is drawn, turned and drawn again.

#include "quillon/ui/Drawer3D.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    quillon::T3DDrawer drawer;
    try {
        drawer.LoadVRML(bytes, QStringLiteral("PART:X[]"), 64, 48);
    } catch (const quillon::VrmlError&) {
        return 0;
    }
    drawer.Centralize();
    drawer.SetZoom(25);
    drawer.Draw();
    drawer.RotateY(0.7f);
    drawer.Move(-30, 90, 0);
    drawer.SetZoom(100);
    drawer.Draw();
    drawer.OnResize(17, 3);
    drawer.Draw();
    return 0;
}
