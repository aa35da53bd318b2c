#pragma once
// The visual designation-pattern control (TlxDesignationPattern): the fields of a pattern as boxes in four blocks,
// the left row, the top and bottom rows of a fraction with its line, and the right row after it; their geometry,
// the focused field and its moves, the structure changes (adding, moving, deleting fields) and the drops between
// fields. The view (TlxDesignationPatternView) draws the boxes as read-only labels on a scroll area.

#include "materials/model/BusinessModel.h"

#include <QObject>
#include <QRect>
#include <QScrollArea>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace materials {

enum TlxBlockKind : int { bkLeft = 0, bkTop = 1, bkBottom = 2, bkRight = 3 };

class TlxDesignationPattern;

// One field box.
class TlxFieldDef {
public:
    TlxFieldDef(TlxDesignationPattern* owner, int block, TFieldDef* definition) : owner_(owner), block_(block), def_(definition) {}
    int BlockKind() const { return block_; }
    int Index() const;
    bool Focused() const { return focused_; }
    void SetFocused(bool focused);
    TFieldDef* Definition() const { return def_; }
    const QRect& Rect() const { return rect_; }
    const QString& Caption() const { return caption_; }

private:
    friend class TlxDesignationPattern;
    TlxDesignationPattern* owner_;
    int block_;
    TFieldDef* def_;
    bool focused_ = false;
    QRect rect_;
    QString caption_;
};

class TlxDesignationPattern : public QObject {
    Q_OBJECT
public:
    explicit TlxDesignationPattern(QObject* parent = nullptr);
    ~TlxDesignationPattern() override;

    // Sizes: a width below 30, a height up to 21 and a margin outside 3..10 are ignored.
    int FieldWidth() const { return fieldWidth_; }
    void SetFieldWidth(int width);
    int FieldHeight() const { return fieldHeight_; }
    void SetFieldHeight(int height);
    int FieldMargin() const { return fieldMargin_; }
    void SetFieldMargin(int margin);
    int CompactFieldWidth() const { return compactWidth_; }
    // The panel the boxes lie on (its height centres them) and its horizontal scroll position.
    void SetPanel(QSize size, int scrollX);

    bool Editable = true;
    bool FractionForbidden = false;
    // Captions also in the compact width (cut to the box); off: the compact boxes are empty.
    bool CaptionsAlways = false;
    bool ShowCaptions() const { return showCaptions_; }
    // On: the width becomes the widest caption measured (nothing without captions); off: the compact width.
    void SetShowCaptions(bool on, const std::function<int(const QString&)>& measure = {});

    void BeginUpdate() { ++updates_; }
    void EndUpdate();
    void Relayout();
    void Clear();

    const std::vector<TlxFieldDef*>& Block(int block) const { return blocks_[size_t(block)]; }
    int BlockWidth(int block) const;
    TlxFieldDef* AddField(int block, TFieldDef* definition);
    TlxFieldDef* InsertField(int block, int index, TFieldDef* definition);
    TlxFieldDef* FocusedField() const;
    TlxFieldDef* FieldFor(const TFieldDef* definition) const;
    TlxFieldDef* FirstField() const;
    void UnfocusAll();
    void FocusLeft();
    void FocusRight();
    void FocusUp();
    void FocusDown();

    bool CanAddAfterFocused() const { return Editable && FocusedField(); }
    bool CanDelete() const { return CanAddAfterFocused(); }
    bool CanAddAbove() const;
    bool CanAddBelow() const;
    bool CanAddLine() const;
    TlxFieldDef* AddFirst(TFieldDef* definition);
    TlxFieldDef* AddLast(TFieldDef* definition);
    TlxFieldDef* AddAfterFocused(TFieldDef* definition);
    TlxFieldDef* AddAbove(TFieldDef* definition);
    TlxFieldDef* AddBelow(TFieldDef* definition);
    TlxFieldDef* AddLine(TFieldDef* top, TFieldDef* bottom);
    // Frees the field; answers the field to focus next.
    TlxFieldDef* DeleteField(TlxFieldDef* field);

    // A drop of a dragged field on a target at x (in the target's box): refused on itself and on its middle column.
    bool AcceptsDrop(TlxFieldDef* dragged, TlxFieldDef* target, int x) const;
    void Drop(TlxFieldDef* dragged, TlxFieldDef* target, int x);

    bool LineVisible() const { return lineVisible_; }
    const QRect& LineRect() const { return line_; }
    // The blocks as the pattern operations take them (ApplyPatternControl).
    std::array<std::vector<TFieldDef*>, 4> Definitions() const;

    std::function<QString(TlxFieldDef*)> OnGetCaption;
    std::function<void(TlxFieldDef*)> OnChange;
    std::function<void(TlxFieldDef*)> OnStructureChange;
    std::function<void()> OnLayout;

private:
    friend class TlxFieldDef;
    void Focus(TlxFieldDef* field);
    TlxFieldDef* Take(TlxFieldDef* field);
    void Put(TlxFieldDef* field, int block, int index);
    TlxFieldDef* At(int block, int index) const;
    TlxFieldDef* Last(int block) const;
    TlxFieldDef* First(int block) const;
    void Structure(TlxFieldDef* field);

    std::array<std::vector<TlxFieldDef*>, 4> blocks_;
    std::vector<std::unique_ptr<TlxFieldDef>> all_;
    int fieldWidth_ = 60;
    int fieldHeight_ = 24;
    int fieldMargin_ = 4;
    int compactWidth_ = 60;
    bool showCaptions_ = false;
    int updates_ = 0;
    QSize panel_;
    int scrollX_ = 0;
    bool lineVisible_ = false;
    QRect line_;
};

// The view: a scroll area whose panel holds one label per field, styled normal or focused, with the mouse focusing,
// double-clicking and dragging fields onto others.
class TlxDesignationPatternView : public QScrollArea {
    Q_OBJECT
public:
    explicit TlxDesignationPatternView(TlxDesignationPattern& control, QWidget* parent = nullptr);
    ~TlxDesignationPatternView() override;
    void Sync();
    QLabel* LabelOf(const TlxFieldDef* field) const;

    std::function<void(TlxFieldDef*)> OnDoubleClick;
    std::function<void()> OnEmptyDoubleClick;
    // A field's hint; unset: its caption as the label's tool tip. Set: shown at the field's lower left while the
    // mouse is over it, for at most HintTimeout milliseconds (0: as long as the platform keeps tool tips).
    std::function<QString(TlxFieldDef*)> OnGetHint;
    int HintTimeout = 0;
    QString HintOf(const TlxFieldDef* field) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TlxFieldDef* FieldOf(QObject* label) const;

    TlxDesignationPattern& control_;
    QWidget* panel_ = nullptr;
    QWidget* line_ = nullptr;
    std::vector<std::pair<TlxFieldDef*, QLabel*>> labels_;
    QPoint pressed_;
    TlxFieldDef* dragged_ = nullptr;
};

}  // namespace materials
