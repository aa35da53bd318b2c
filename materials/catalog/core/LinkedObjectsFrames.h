#pragma once
// Two small frames that other windows embed: the linked objects of a property-having object as parameter/value
// rows (TframeSummary), and the designation of one sortament instance (TfrmSortamentExViewer), drawn as its
// designation pattern lays it out in the chosen size and slant.

#include "materials/catalog/core/ExpressionListModel.h"

#include <QImage>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QTableView;

namespace materials {

class TframeSummary : public QWidget {
    Q_OBJECT
public:
    explicit TframeSummary(TCatalogSpace& space, QWidget* parent = nullptr);
    // Binds the object whose partners are listed; any other object lists nothing.
    void SetObject(om::Object* object);
    TExpressionListModel& List() { return list_; }
    QTableView* Grid() const { return grid_; }
    om::Object* Focused() const;
    // The information forms are not part of the program yet: nothing can be informed about.
    bool CanInform() const { return false; }
    void Inform() {}

    // The cell texts of a row: "Код" and the code for a sortament instance, the full code of a codification
    // object, else the display name and value.
    static QString ParameterText(om::Object* row);
    static QString ValueText(om::Object* row);

private:
    TExpressionListModel list_;
    QTableView* grid_ = nullptr;
};

class TfrmSortamentExViewer : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSortamentExViewer(QWidget* parent = nullptr);
    void SetSortamentEx(om::Object* instance);
    om::Object* SortamentEx() const { return instance_; }
    void Redraw();
    QLabel* Picture() const { return picture_; }
    // The designation drawn by the last Redraw (as large as the visible area at least).
    const QImage& Image() const { return image_; }
    QComboBox* FontSize() const { return fontSize_; }
    QCheckBox* Italic() const { return italic_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    om::Object* instance_ = nullptr;
    QImage image_;
    QComboBox* fontSize_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* picture_ = nullptr;
};

}  // namespace materials
