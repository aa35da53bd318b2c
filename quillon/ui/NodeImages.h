#pragma once
// The pictures of the catalog's nodes: image lists by size, the pictures each node gets, reading and fitting
// picture files, and the wait indicator.

#include "platform/pictures/Pictures.h"

#include <QIcon>
#include <QImage>
#include <QIODevice>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <vector>

namespace quillon {

class AbstractNode;

// Pictures of one size, added once and found by index.
class ImageList {
public:
    explicit ImageList(int size) : size_(size) {}
    int Size() const { return size_; }
    // Appends the picture (scaled to the list's size when it is not) and returns its index.
    int Add(const QImage& image);
    int Count() const { return int(images_.size()); }
    // The picture at the index; a null image outside the list.
    QImage Image(int index) const;
    QIcon Icon(int index) const;
    // Everything past the first count pictures goes.
    void Truncate(int count);

private:
    int size_;
    std::vector<QImage> images_;
};

// The two picture lists shared by every tree and list of the browser: 16 x 16 for trees and lists, 96 x 96 for
// the large-icon list. Both start with the built-in pictures: 0 an item, 1 a folder, 2 an open folder, 3 a
// favourite, 4 a favourite pointing to a folder.
class TreeImages {
public:
    static TreeImages& Get();
    ImageList& Small() { return small_; }
    ImageList& Big() { return big_; }
    static constexpr int kBuiltInCount = 5;
    static constexpr int kItemImage = 0;
    static constexpr int kFolderImage = 1;
    static constexpr int kFavoriteFolderImage = 4;

private:
    TreeImages();
    ImageList small_{16};
    ImageList big_{96};
};

// Loads a node's pictures from the files beside its image file (see the implementation for the rules) into the
// shared lists and records their indexes in the node; marks its content loaded.
void LoadNodeImages(AbstractNode& node);

// The largest picture read (icons, previews and part pictures are far smaller): the suite's picture budget.
inline constexpr int kMaxPictureSide = suite::pictures::kMaxSide;
inline constexpr qint64 kMaxPicturePixels = suite::pictures::kMaxPixels;

// A picture the catalog or the parts server delivered, read through the suite's picture guard
// (suite::pictures::ReadPicture): the format read from the content (the given one tried first). A null image when
// it is refused or is not a picture that reads, `error` then saying why.
QImage ReadPicture(QIODevice& device, const char* format = nullptr, QString* error = nullptr);
QImage ReadPicture(const QString& file, const char* format = nullptr, QString* error = nullptr);

// Box-filter reduction of a picture to the size (24-bit colour); the result replaces the picture.
void ShrinkBitmap(QImage& bitmap, int width, int height);
// Resizes the picture by stretching; false when that fails.
bool StretchBitmap(QImage& bitmap, int width, int height);
// The last three characters, lower-cased, are "jpg".
bool IsJpgFile(const QString& fileName);
// The text before the last "."; empty when there is none.
QString StripExtension(const QString& fileName);
// The integer part, plus one when the fraction is at least 0.5 (for non-negative values).
int RoundHalfUp(double x);
// The code when it is a node type (1, 2, 3, 4, 5, 6, 8, 11, 12), else 0.
int ToNodeType(int code);

// The rotating-dots wait indicator drawn on a paint box while a preview is fetched. The fetch runs on a worker
// thread; the indicator's timer advances the dots on the window's own thread, 45 degrees a cycle in four
// 25 ms steps, and the paint box draws the dots of the current step.
class WaitIndicator : public QObject {
    Q_OBJECT
public:
    struct Dot {
        QPoint centre;
        int radius = 0;
        enum Colour { Black, ButtonFace, Gray } colour = Black;
    };

    WaitIndicator();
    // Starts at the centre (x, y) of a paint box (a 30-pixel box, x = 15, gets the small orbit).
    void Start(int x, int y);
    // Stops after the cycle that runs.
    void Stop();
    bool IsRunning() const { return timer_.isActive(); }
    int Orbit() const { return orbit_; }
    int Angle() const { return angle_; }
    int Step() const { return step_; }
    // The two dots of a step (1-4) of the cycle at the angle, about the centre.
    std::vector<Dot> DotsOf(int angle, int step) const;
    // The two dots to draw now.
    std::vector<Dot> Dots() const { return DotsOf(angle_, step_); }
    // Advances one step (the timer does it every 25 ms).
    void Advance();

signals:
    void Redraw();

private:
    QTimer timer_;
    QPoint centre_;
    int orbit_ = 16;
    int angle_ = 0;
    int step_ = 0;
    bool stopping_ = false;
};

}  // namespace quillon
