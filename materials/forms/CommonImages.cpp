// The pictures of the common image lists: which picture stands at which index. Command pictures come from the
// Tango Icon Library (images/README.md); catalog objects and what the library has no picture for are drawn here.

#include "materials/forms/CommonImages.h"

#include "materials/forms/CommonUtils.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <png.h>

#include <functional>
#include <map>

namespace materials {

namespace {

using TDraw = std::function<void(QPainter&)>;

QImage Blank() {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage Drawn(const TDraw& draw) {
    QImage image = Blank();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return image;
}

// A picture of the resources, decoded by libpng itself: Qt's image reader loads every image format plugin of the
// system before it reads the first picture of a process (to ask each whether it reads PNG), a good part of the
// program's start for pictures that are all PNG.
QImage File(const char* name) {
    QFile file(QStringLiteral(":/materials/images/%1.png").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly)) return Blank();
    const QByteArray data = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data.constData(), size_t(data.size()))) return Blank();
    png.format = PNG_FORMAT_BGRA;  // QImage's ARGB32 as it lies in memory on this byte order
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull() || !png_image_finish_read(&png, nullptr, image.bits(), int(image.bytesPerLine()), nullptr)) {
        png_image_free(&png);
        return Blank();
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void Pen(QPainter& p, const QColor& colour, qreal width = 1.0) { p.setPen(QPen(colour, width)); }

// A bar of metal seen from its end, shaded: the material.
void Ingot(QPainter& p) {
    QPainterPath path;
    path.moveTo(2, 11);
    path.lineTo(5, 5);
    path.lineTo(14, 5);
    path.lineTo(11, 11);
    path.closeSubpath();
    Pen(p, QColor(70, 80, 95));
    p.setBrush(QColor(170, 180, 195));
    p.drawPath(path);
    p.setBrush(QColor(120, 130, 145));
    p.drawPolygon(QPolygonF({{2, 11}, {11, 11}, {11, 14}, {2, 14}}));
    p.drawPolygon(QPolygonF({{11, 11}, {14, 5}, {14, 8}, {11, 14}}));
}

// An I-beam in section: the sortament.
void Beam(QPainter& p) {
    Pen(p, QColor(40, 70, 120));
    p.setBrush(QColor(90, 140, 210));
    QPainterPath path;
    path.addPolygon(QPolygonF({{2, 2}, {14, 2}, {14, 5}, {9.5, 5}, {9.5, 11}, {14, 11}, {14, 14}, {2, 14}, {2, 11},
                               {6.5, 11}, {6.5, 5}, {2, 5}, {2, 2}}));
    p.drawPath(path);
}

// An angle in section with a size mark: the sortament instance.
void Instance(QPainter& p) {
    Pen(p, QColor(40, 100, 60));
    p.setBrush(QColor(110, 190, 120));
    p.drawPolygon(QPolygonF({{2, 2}, {6, 2}, {6, 10}, {14, 10}, {14, 14}, {2, 14}}));
    Pen(p, QColor(200, 60, 40), 1.2);
    p.drawLine(QPointF(9, 3), QPointF(14, 3));
    p.drawLine(QPointF(9, 6), QPointF(14, 6));
}

// A circle, a square and a triangle: the shape.
void Shapes(QPainter& p) {
    Pen(p, QColor(120, 60, 20));
    p.setBrush(QColor(240, 170, 60));
    p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
    p.setBrush(QColor(200, 120, 60));
    p.drawRect(QRectF(8.5, 8.5, 6, 6));
    p.setBrush(QColor(250, 210, 90));
    p.drawPolygon(QPolygonF({{2, 14.5}, {5, 9}, {8, 14.5}}));
}

// A file over a bar: the processing.
void Processing(QPainter& p) {
    Pen(p, QColor(80, 60, 110));
    p.setBrush(QColor(170, 150, 210));
    p.drawRect(QRectF(1.5, 10.5, 13, 4));
    p.setBrush(QColor(110, 90, 150));
    p.drawPolygon(QPolygonF({{3, 9}, {12, 2}, {14, 4}, {5, 10}}));
}

// A funnel: a filter.
void Funnel(QPainter& p) {
    Pen(p, QColor(60, 60, 60));
    p.setBrush(QColor(240, 200, 60));
    p.drawPolygon(QPolygonF({{1.5, 2.5}, {14.5, 2.5}, {9.5, 8.5}, {9.5, 14}, {6.5, 12.5}, {6.5, 8.5}}));
}

void Check(QPainter& p) {
    Pen(p, QColor(30, 130, 40), 2.4);
    p.drawPolyline(QPolygonF({{2.5, 8.5}, {6.5, 12.5}, {13.5, 3.5}}));
}

void Clipboard(QPainter& p, bool full) {
    Pen(p, QColor(100, 70, 30));
    p.setBrush(QColor(200, 150, 80));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 13), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 4.5, 7, 9));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(6, 1.5, 4, 2.5));
    if (!full) return;
    Pen(p, QColor(60, 90, 160));
    for (qreal y : {7.0, 9.0, 11.0}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
}

// Two plates joined: glueability; two plates side by side: pair properties; layers: composites.
void Plates(QPainter& p, bool glued) {
    Pen(p, QColor(60, 60, 60));
    p.setBrush(QColor(160, 190, 220));
    p.drawRect(QRectF(1.5, 3.5, 13, 4));
    p.setBrush(QColor(210, 170, 140));
    p.drawRect(QRectF(1.5, glued ? 8.5 : 10.5, 13, 4));
    if (glued) {
        Pen(p, QColor(230, 200, 40), 1.5);
        p.drawLine(QPointF(2, 8), QPointF(14, 8));
    }
}

void Layers(QPainter& p) {
    Pen(p, QColor(60, 60, 60));
    const QColor colours[] = {QColor(120, 170, 90), QColor(220, 190, 90), QColor(110, 140, 200)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawRect(QRectF(1.5, 2.5 + i * 4, 13, 3.5));
    }
}

// A classifier code: a tree of small boxes.
void Classifier(QPainter& p, const QColor& colour) {
    Pen(p, QColor(60, 60, 60));
    p.setBrush(colour);
    p.drawRect(QRectF(1.5, 1.5, 5, 4));
    p.drawRect(QRectF(8.5, 6.5, 6, 3.5));
    p.drawRect(QRectF(8.5, 11.5, 6, 3.5));
    p.drawLine(QPointF(4, 5.5), QPointF(4, 13));
    p.drawLine(QPointF(4, 8), QPointF(8.5, 8));
    p.drawLine(QPointF(4, 13), QPointF(8.5, 13));
}

void Dot(QPainter& p, const QColor& colour) {
    Pen(p, colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
}

// The command pictures by their index in ImageList.
// Two links of a chain, whole (a supplier linked with an object) or parted (the link taken away).
void ChainLinks(QPainter& p, bool parted) {
    Pen(p, QColor(70, 90, 130), 1.8);
    p.setBrush(Qt::NoBrush);
    const qreal apart = parted ? 2.0 : 0.0;
    p.drawRoundedRect(QRectF(1.5 - apart, 5.5 - apart, 7, 5), 2.5, 2.5);
    p.drawRoundedRect(QRectF(7.5 + apart, 5.5 + apart, 7, 5), 2.5, 2.5);
    if (!parted) return;
    Pen(p, QColor(200, 40, 30), 1.6);
    p.drawLine(QPointF(9, 1.5), QPointF(15, 7.5));
    p.drawLine(QPointF(15, 1.5), QPointF(9, 7.5));
}

// A list shown as a tree: a branch with three nodes.
void TreeView(QPainter& p) {
    Pen(p, QColor(90, 90, 90), 1.0);
    p.drawLine(QPointF(4.5, 4), QPointF(4.5, 12.5));
    p.drawLine(QPointF(4.5, 8.5), QPointF(8, 8.5));
    p.drawLine(QPointF(4.5, 12.5), QPointF(8, 12.5));
    p.setBrush(QColor(110, 150, 210));
    for (const QRectF& node : {QRectF(2, 1, 5, 4), QRectF(8, 6.5, 6, 4), QRectF(8, 10.5, 6, 4)}) p.drawRect(node);
}

const std::map<int, TDraw>& CommandPictures() {
    static const std::map<int, TDraw> pictures = {
        {6, Funnel}, {26, Processing}, {31, Beam}, {34, [](QPainter& p) { Clipboard(p, true); }}, {38, Shapes},
        {40, Check}, {48, [](QPainter& p) { Classifier(p, QColor(230, 230, 120)); }}, {72, Ingot}, {73, Shapes},
        {76, [](QPainter& p) {
             Pen(p, QColor(40, 40, 40), 1.4);
             p.drawLine(QPointF(4, 2), QPointF(4, 14));
             p.drawPolyline(QPolygonF({{1.5, 11}, {4, 14}, {6.5, 11}}));
             for (int i = 0; i < 3; ++i) p.drawLine(QPointF(8, 3 + i * 4), QPointF(8 + 2 * (i + 1), 3 + i * 4));
         }},
        {67, TreeView}, {81, [](QPainter& p) { ChainLinks(p, true); }}, {83, [](QPainter& p) { ChainLinks(p, false); }},
        {100, Instance}, {101, Funnel}, {108, [](QPainter& p) { Plates(p, true); }},
        {109, [](QPainter& p) { Plates(p, false); }}, {117, Layers}, {124, [](QPainter& p) { Clipboard(p, false); }}};
    return pictures;
}

const std::map<int, const char*>& CommandFiles() {
    static const std::map<int, const char*> files = {
        {0, "edit-delete"}, {1, "dialog-information"}, {3, "document-properties"}, {5, "list-add"},
        {9, "edit-find"}, {14, "edit-copy"}, {15, "edit-cut"}, {16, "edit-paste"}, {17, "preferences-system"},
        {18, "go-jump"}, {20, "go-up"}, {30, "folder-new"}, {37, "help-browser"}, {39, "preferences-desktop"},
        {46, "emblem-favorite"}, {56, "system-users"}, {57, "accessories-calculator"},
        {59, "utilities-system-monitor"}, {61, "go-bottom"}, {62, "go-top"}, {63, "system-log-out"},
        {74, "bookmark-new"}, {77, "lock"},
        {78, "accessories-text-editor"}, {82, "emblem-symbolic-link"}, {85, "x-office-document"},
        {98, "format-justify-fill"}, {99, "format-indent-more"}, {104, "view-refresh"}, {105, "emblem-unreadable"},
        {106, "help-browser"}, {112, "preferences-desktop-theme"}, {131, "edit-find-replace"},
        {132, "x-office-address-book"}};
    return files;
}

void FillCommands(TCommonImageList& list) {
    const int count = 133;
    for (int i = 0; i < count; ++i) {
        const auto file = CommandFiles().find(i);
        const auto drawn = CommandPictures().find(i);
        if (file != CommandFiles().end()) list.Add(File(file->second));
        else if (drawn != CommandPictures().end()) list.Add(Drawn(drawn->second));
        else list.Add(Blank());
    }
}

// Trees: a pair of pictures (not selected, selected) per class; the selected one is the same picture, the view
// marks the selection itself.
void FillTree(TCommonImageList& list) {
    std::map<int, QImage> at;
    const QImage folder = File("folder"), open = File("folder-open");
    at[0] = at[1] = folder;
    at[2] = at[3] = open;
    at[4] = Drawn(Instance);
    at[5] = at[6] = File("x-office-document");
    at[7] = at[8] = Drawn(Shapes);
    at[9] = at[10] = Drawn(Processing);
    at[11] = at[12] = Drawn(Ingot);
    at[13] = at[14] = Drawn(Beam);
    at[22] = at[23] = File("preferences-desktop-theme");
    at[24] = File("go-jump");
    at[29] = at[30] = File("x-office-address-book");
    at[35] = File("system-users");
    for (int i = 0; i < 36; ++i) list.Add(at.count(i) ? at[i] : Blank());
}

void FillLegacyTree(TCommonImageList& list) {
    const QImage folder = File("folder"), open = File("folder-open");
    const QImage linked = Drawn([](QPainter& p) { Classifier(p, QColor(120, 200, 120)); });
    const QImage unlinked = Drawn([](QPainter& p) { Classifier(p, QColor(220, 120, 110)); });
    const QImage other = Drawn([](QPainter& p) { Classifier(p, QColor(200, 200, 200)); });
    const QImage images[13] = {folder, folder, open, open, linked, linked, unlinked, linked, linked, unlinked,
                               unlinked, unlinked, other};
    for (const QImage& image : images) list.Add(image);
}

}  // namespace

void FillCommonImages(TdmCommonUtils& utils) {
    FillCommands(utils.ImageList);
    FillTree(utils.ImageListTreeView);
    FillLegacyTree(utils.ImageListLegacyTree);
    // The statuses of sortament instances: usable, restricted, not to be used.
    for (const QColor& colour : {QColor(60, 170, 70), QColor(240, 190, 40), QColor(210, 50, 40)})
        utils.ImageListStatus.Add(Drawn([colour](QPainter& p) { Dot(p, colour); }));
    // The search box's find buttons: first, previous, next, last.
    for (const char* name : {"go-top", "go-up", "go-down", "go-bottom"}) utils.ImageListSearch.Add(File(name));
}

QIcon CommonIcon(int index) {
    TdmCommonUtils* utils = GetCommonUtils();
    if (!utils || index < 0 || index >= utils->ImageList.Count()) return {};
    QIcon icon(QPixmap::fromImage(utils->ImageList.Image(index)));
    // A disabled command shows the greyed copy of its picture.
    if (const QImage grey = utils->ImageListDisabled.Image(index); !grey.isNull())
        icon.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
    return icon;
}

namespace {

QIcon NodeIcon(const TCommonImageList TdmCommonUtils::*list, const TTreeImages& collapsed, const TTreeImages& expanded) {
    TdmCommonUtils* utils = GetCommonUtils();
    QIcon icon;
    if (!utils) return icon;
    auto add = [&](int index, QIcon::Mode mode, QIcon::State state) {
        if (index >= 0) icon.addPixmap(QPixmap::fromImage((utils->*list).Image(index)), mode, state);
    };
    add(collapsed.Image, QIcon::Normal, QIcon::Off);
    add(collapsed.Selected, QIcon::Selected, QIcon::Off);
    add(expanded.Image, QIcon::Normal, QIcon::On);
    add(expanded.Selected, QIcon::Selected, QIcon::On);
    return icon;
}

}  // namespace

QIcon TreeIconOf(const TTreeImages& collapsed, const TTreeImages& expanded) {
    return NodeIcon(&TdmCommonUtils::ImageListTreeView, collapsed, expanded);
}

QIcon LegacyTreeIconOf(const TTreeImages& collapsed, const TTreeImages& expanded) {
    return NodeIcon(&TdmCommonUtils::ImageListLegacyTree, collapsed, expanded);
}

}  // namespace materials
