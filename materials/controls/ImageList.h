#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>

namespace materials {

// A list of same-sized pictures shared by toolbars, trees and pickers. Every change is announced, so that lists
// tied to this one (transformed copies, pickers) follow it.
class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* owner = nullptr, QSize size = QSize(16, 16)) : QObject(owner), size_(size) {}
    QSize Size() const { return size_; }
    int Count() const { return static_cast<int>(images_.size()); }
    // The image at Index; a null image outside the list.
    QImage Image(int index) const { return index >= 0 && index < Count() ? images_[index] : QImage(); }
    int Add(const QImage& image);
    void Replace(int index, const QImage& image);
    void Clear();

signals:
    void Changed();

private:
    QSize size_;
    QList<QImage> images_;
};

}  // namespace materials
