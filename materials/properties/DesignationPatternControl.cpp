/*
 * Keeps the boxes of a pattern in rows and turns edits of those rows into callbacks. Boxes are
 * owned by all_, while blocks_ holds their order as plain pointers, so a placed box has to be in
 * both. An edit goes through Put and Take, then Relayout computes the rectangles and calls
 * OnLayout, on which the view's Sync brings its labels into line. OnChange reports the focused
 * field and OnStructureChange a new arrangement; BeginUpdate holds back neither of them, just the
 * layout. Mouse events travel the other way, from the view's eventFilter into Focus and Drop.
 */
#include "materials/properties/DesignationPatternControl.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace materials {

// ---- field ----

int TlxFieldDef::Index() const {
    // The position is searched, not stored, so it stays right after inserts and removals beside
    // the box. A box taken out of its row answers -1 until Put places it again.
    const std::vector<TlxFieldDef*>& block = owner_->Block(block_);
    const auto it = std::find(block.begin(), block.end(), this);
    return it == block.end() ? -1 : int(it - block.begin());
}

// Taking the focus away clears this box alone and sends no OnChange. Giving it goes through the
// control's Focus, which clears the other boxes first, so at most one is focused.
void TlxFieldDef::SetFocused(bool focused) {
    if (!focused) {
        focused_ = false;
        owner_->Relayout();
        return;
    }
    owner_->Focus(this);
}

// ---- control ----

TlxDesignationPattern::TlxDesignationPattern(QObject* parent) : QObject(parent) {}

TlxDesignationPattern::~TlxDesignationPattern() = default;

// A width set while captions are shown is not remembered as the compact one, so it is lost when
// SetShowCaptions(false) restores compactWidth_.
void TlxDesignationPattern::SetFieldWidth(int width) {
    if (width < 30) return;
    fieldWidth_ = width;
    if (!showCaptions_) compactWidth_ = width;
    Relayout();
}

void TlxDesignationPattern::SetFieldHeight(int height) {
    if (height <= 21) return;
    fieldHeight_ = height;
    Relayout();
}

void TlxDesignationPattern::SetFieldMargin(int margin) {
    if (margin < 3 || margin > 10) return;
    fieldMargin_ = margin;
    Relayout();
}

void TlxDesignationPattern::SetPanel(QSize size, int scrollX) {
    panel_ = size;
    scrollX_ = scrollX;
    Relayout();
}

// The width is measured once, here, over the boxes that exist now; boxes added later do not widen
// it. compactWidth_ is left alone so that turning captions off can bring it back.
void TlxDesignationPattern::SetShowCaptions(bool on, const std::function<int(const QString&)>& measure) {
    showCaptions_ = on;
    if (!on) {
        fieldWidth_ = compactWidth_;
        Relayout();
        return;
    }
    int widest = 0;
    if (OnGetCaption && measure)
        for (const auto& field : all_) widest = std::max(widest, measure(OnGetCaption(field.get()) + QStringLiteral("    ")));
    // Without boxes, a caption callback or a measure function, widest stays 0 and the present
    // width is kept.
    if (widest >= 30) fieldWidth_ = widest;
    Relayout();
}

// Updates nest: the layout runs when the outermost pair closes. A surplus EndUpdate does nothing,
// so the counter cannot fall below zero.
void TlxDesignationPattern::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) Relayout();
}

// n boxes have n - 1 gaps: three boxes of 60 with a margin of 4 take 188. For an empty block the
// formula gives -4, so Relayout treats empty rows itself.
int TlxDesignationPattern::BlockWidth(int block) const {
    const int count = int(blocks_[size_t(block)].size());
    return count * fieldWidth_ + (count - 1) * fieldMargin_;
}

// With boxes of 60 x 24, a margin of 4 and a panel 100 high, the left and right rows sit at y 38,
// the top row at 22, the line at 50 and the bottom row at 54.
void TlxDesignationPattern::Relayout() {
    if (updates_ > 0) return;
    lineVisible_ = false;
    const int x0 = fieldMargin_ - scrollX_;
    const int yMid = (panel_.height() - fieldHeight_) / 2;
    const auto place = [this](int block, int x, int y) {
        for (TlxFieldDef* field : blocks_[size_t(block)]) {
            field->rect_ = QRect(x, y, fieldWidth_, fieldHeight_);
            x += fieldWidth_ + fieldMargin_;
            // The caption is asked for at each layout, so a changed definition needs no more than
            // a Relayout to show.
            field->caption_ = (showCaptions_ || CaptionsAlways) && OnGetCaption ? OnGetCaption(field) : QString();
        }
    };
    place(bkLeft, x0, yMid);
    // An empty left row counts as minus one margin, which cancels the margin added below, so the
    // fraction starts at x0 itself.
    const int wL = blocks_[bkLeft].empty() ? -fieldMargin_ : BlockWidth(bkLeft);
    place(bkTop, x0 + wL + fieldMargin_, yMid - fieldMargin_ - fieldHeight_ / 2);
    place(bkBottom, x0 + wL + fieldMargin_, yMid + fieldMargin_ + fieldHeight_ / 2);
    const int wLine = std::max(blocks_[bkTop].empty() ? 0 : BlockWidth(bkTop), blocks_[bkBottom].empty() ? 0 : BlockWidth(bkBottom));
    // Two left boxes of 60, one on top and two below, with a margin of 4 and no scrolling: the
    // fraction starts at 4 + 124 + 4 = 132 and the right row at 4 + 124 + 124 + 8 = 260.
    place(bkRight, x0 + wL + wLine + 2 * fieldMargin_, yMid);
    if (!blocks_[bkTop].empty() || !blocks_[bkBottom].empty()) {
        lineVisible_ = true;
        line_ = QRect(x0 + wL + fieldMargin_, yMid + fieldHeight_ / 2, wLine, 1);
    }
    // Called last, since the view reads the rectangles, captions and line set above.
    if (OnLayout) OnLayout();
}

// The plain pointers in blocks_ go before the boxes they point to. No OnChange is sent, so a
// caller that remembers the focused field has to drop it itself.
void TlxDesignationPattern::Clear() {
    BeginUpdate();
    for (auto& block : blocks_) block.clear();
    all_.clear();
    EndUpdate();
}

TlxFieldDef* TlxDesignationPattern::AddField(int block, TFieldDef* definition) {
    return InsertField(block, int(blocks_[size_t(block)].size()), definition);
}

// The box is placed before it is focused, because Focus lays out from blocks_. OnStructureChange
// is left to the callers, which lets a pattern be loaded box by box without being written back.
TlxFieldDef* TlxDesignationPattern::InsertField(int block, int index, TFieldDef* definition) {
    all_.push_back(std::make_unique<TlxFieldDef>(this, block, definition));
    TlxFieldDef* field = all_.back().get();
    Put(field, block, index);
    Focus(field);
    return field;
}

// Does not look for the field in other rows, so one that already has a place must go through Take
// first. An index beyond the row is brought to its end: AddAbove with bottom box 2 focused and a
// single top box inserts at 1.
void TlxDesignationPattern::Put(TlxFieldDef* field, int block, int index) {
    std::vector<TlxFieldDef*>& target = blocks_[size_t(block)];
    index = std::clamp(index, 0, int(target.size()));
    target.insert(target.begin() + index, field);
    field->block_ = block;
}

// Removes the box from its row but not from all_, so it stays alive for a following Put or for the
// erase in DeleteField.
TlxFieldDef* TlxDesignationPattern::Take(TlxFieldDef* field) {
    std::vector<TlxFieldDef*>& block = blocks_[size_t(field->block_)];
    block.erase(std::remove(block.begin(), block.end(), field), block.end());
    return field;
}

// Answers null out of range. The focus moves, Last of an empty row (index -1) and the search after
// a deletion rely on it.
TlxFieldDef* TlxDesignationPattern::At(int block, int index) const {
    const std::vector<TlxFieldDef*>& fields = blocks_[size_t(block)];
    return index >= 0 && index < int(fields.size()) ? fields[size_t(index)] : nullptr;
}
TlxFieldDef* TlxDesignationPattern::First(int block) const { return At(block, 0); }
TlxFieldDef* TlxDesignationPattern::Last(int block) const { return At(block, int(blocks_[size_t(block)].size()) - 1); }

TlxFieldDef* TlxDesignationPattern::FocusedField() const {
    for (const auto& field : all_)
        if (field->focused_) return field.get();
    return nullptr;
}

TlxFieldDef* TlxDesignationPattern::FieldFor(const TFieldDef* definition) const {
    for (const auto& field : all_)
        if (field->def_ == definition) return field.get();
    return nullptr;
}

TlxFieldDef* TlxDesignationPattern::FirstField() const {
    for (int block : {bkLeft, bkTop, bkBottom, bkRight})
        if (TlxFieldDef* field = First(block)) return field;
    return nullptr;
}

void TlxDesignationPattern::UnfocusAll() {
    for (auto& field : all_) field->focused_ = false;
    Relayout();
}

// Null is ignored, so a move that finds no neighbour leaves the focus where it is. The flag is set
// before OnChange, so the handler already gets the new box from FocusedField.
void TlxDesignationPattern::Focus(TlxFieldDef* field) {
    if (!field) return;
    for (auto& other : all_) other->focused_ = false;
    field->focused_ = true;
    if (OnChange) OnChange(field);
    Relayout();
}

// From the first right box the way leads to the end of the top row, or of the bottom row when
// there is no top, or else of the left row. At the first left box next stays null and nothing
// moves.
void TlxDesignationPattern::FocusLeft() {
    TlxFieldDef* f = FocusedField();
    if (!f) return;
    const int i = f->Index();
    TlxFieldDef* next = At(f->block_, i - 1);
    if (!next && f->block_ == bkRight) {
        next = Last(bkTop);
        if (!next) next = Last(bkBottom);
        if (!next) next = Last(bkLeft);
    } else if (!next && (f->block_ == bkTop || f->block_ == bkBottom)) {
        next = Last(bkLeft);
    }
    Focus(next);
}

void TlxDesignationPattern::FocusRight() {
    TlxFieldDef* f = FocusedField();
    if (!f) return;
    TlxFieldDef* next = At(f->block_, f->Index() + 1);
    if (!next && f->block_ == bkLeft) {
        next = First(bkTop);
        if (!next) next = First(bkBottom);
        if (!next) next = First(bkRight);
    } else if (!next && (f->block_ == bkTop || f->block_ == bkBottom)) {
        next = First(bkRight);
    }
    Focus(next);
}

// From the bottom row the box with the same index is taken, or the last one when the top row is
// shorter: index 3 below two top boxes goes to index 1.
void TlxDesignationPattern::FocusUp() {
    TlxFieldDef* f = FocusedField();
    if (!f) return;
    TlxFieldDef* next = nullptr;
    switch (f->block_) {
    case bkLeft: next = First(bkTop); break;
    case bkRight: next = Last(bkTop); break;
    case bkBottom: next = At(bkTop, f->Index()); if (!next) next = Last(bkTop); break;
    default: break;
    }
    Focus(next);
}

void TlxDesignationPattern::FocusDown() {
    TlxFieldDef* f = FocusedField();
    if (!f) return;
    TlxFieldDef* next = nullptr;
    switch (f->block_) {
    case bkLeft: next = First(bkBottom); break;
    case bkRight: next = Last(bkBottom); break;
    case bkTop: next = At(bkBottom, f->Index()); if (!next) next = Last(bkBottom); break;
    default: break;
    }
    Focus(next);
}

// AddAbove inserts into the top row by the index of the focused box, but checks no more than that
// something is focused. The caller therefore has to ask here first; the same holds for AddBelow
// and CanAddBelow.
bool TlxDesignationPattern::CanAddAbove() const {
    TlxFieldDef* f = FocusedField();
    return Editable && !FractionForbidden && f && f->block_ == bkBottom;
}

bool TlxDesignationPattern::CanAddBelow() const {
    TlxFieldDef* f = FocusedField();
    return Editable && !FractionForbidden && f && f->block_ == bkTop;
}

bool TlxDesignationPattern::CanAddLine() const {
    return Editable && !FractionForbidden && blocks_[bkTop].empty() && blocks_[bkBottom].empty();
}

void TlxDesignationPattern::Structure(TlxFieldDef* field) {
    if (OnStructureChange) OnStructureChange(field);
}

TlxFieldDef* TlxDesignationPattern::AddFirst(TFieldDef* definition) {
    TlxFieldDef* field = InsertField(bkLeft, 0, definition);
    Structure(field);
    return field;
}

TlxFieldDef* TlxDesignationPattern::AddLast(TFieldDef* definition) {
    const bool fraction = !blocks_[bkTop].empty() || !blocks_[bkBottom].empty();
    TlxFieldDef* field = AddField(fraction ? bkRight : bkLeft, definition);
    Structure(field);
    return field;
}

// Answers null when nothing is focused. The definition is then unused and remains the caller's to
// delete.
TlxFieldDef* TlxDesignationPattern::AddAfterFocused(TFieldDef* definition) {
    TlxFieldDef* f = FocusedField();
    if (!f) return nullptr;
    TlxFieldDef* field = InsertField(f->block_, f->Index() + 1, definition);
    Structure(field);
    return field;
}

TlxFieldDef* TlxDesignationPattern::AddAbove(TFieldDef* definition) {
    TlxFieldDef* f = FocusedField();
    if (!f) return nullptr;
    TlxFieldDef* field = InsertField(bkTop, f->Index(), definition);
    Structure(field);
    return field;
}

TlxFieldDef* TlxDesignationPattern::AddBelow(TFieldDef* definition) {
    TlxFieldDef* f = FocusedField();
    if (!f) return nullptr;
    TlxFieldDef* field = InsertField(bkBottom, f->Index(), definition);
    Structure(field);
    return field;
}

// Splits the left row at the focused box: with A, B, C and A focused, B and C move behind the new
// fraction. With no left box focused nothing is moved.
TlxFieldDef* TlxDesignationPattern::AddLine(TFieldDef* top, TFieldDef* bottom) {
    BeginUpdate();
    // The left fields after the focused one move, in order, to the end of the right row.
    if (TlxFieldDef* f = FocusedField(); f && f->block_ == bkLeft) {
        // A copy, because Take shrinks the left row while the loop runs.
        const std::vector<TlxFieldDef*> after(blocks_[bkLeft].begin() + f->Index() + 1, blocks_[bkLeft].end());
        for (TlxFieldDef* moved : after) Put(Take(moved), bkRight, int(blocks_[bkRight].size()));
    }
    InsertField(bkBottom, 0, bottom);
    // The top box goes in last so that it ends up focused.
    TlxFieldDef* field = InsertField(bkTop, 0, top);
    EndUpdate();
    Structure(field);
    return field;
}

// Row and index are read first, since the box is destroyed below. The answer is the box that slid
// into the freed index, or else the left neighbour: removing C from A, B, C leaves index 2,
// lowered to 1, which is B. It is not focused here.
TlxFieldDef* TlxDesignationPattern::DeleteField(TlxFieldDef* field) {
    if (!field) return nullptr;
    const int block = field->block_;
    int index = field->Index();
    BeginUpdate();
    Take(field);
    all_.erase(std::remove_if(all_.begin(), all_.end(), [field](const auto& f) { return f.get() == field; }), all_.end());
    // Without top and bottom the fraction dissolves: the right fields join the left row.
    if (blocks_[bkTop].empty() && blocks_[bkBottom].empty() && !blocks_[bkRight].empty()) {
        const std::vector<TlxFieldDef*> right = blocks_[bkRight];
        for (TlxFieldDef* moved : right) Put(Take(moved), bkLeft, int(blocks_[bkLeft].size()));
    }
    if (index >= int(blocks_[size_t(block)].size())) --index;
    TlxFieldDef* next = At(block, index);
    if (!next) {
        // Reached when the row became empty. If the last box of the fraction went, the right row
        // has already been merged, so the search ends at the last box of the left row.
        switch (block) {
        case bkLeft: next = First(bkTop); if (!next) next = First(bkBottom); if (!next) next = First(bkRight); break;
        case bkTop: next = First(bkBottom); if (!next) next = Last(bkRight); if (!next) next = Last(bkLeft); break;
        case bkBottom: next = First(bkTop); if (!next) next = Last(bkRight); if (!next) next = Last(bkLeft); break;
        case bkRight: next = Last(bkTop); if (!next) next = Last(bkBottom); if (!next) next = Last(bkLeft); break;
        default: break;
        }
    }
    EndUpdate();
    // next is null once no box is left, so a handler has to accept null.
    Structure(next);
    return next;
}

// The exact middle belongs to neither half and gives no side to insert on: with a width of 50 that
// is x = 25.
bool TlxDesignationPattern::AcceptsDrop(TlxFieldDef* dragged, TlxFieldDef* target, int x) const {
    return Editable && dragged && target && dragged != target && x != fieldWidth_ / 2;
}

// The dragged box is taken out before the target's index is read, because its removal may shift
// the target. With A, B, C, dropping A on the right half of C finds C at 1 and inserts at 2,
// giving B, C, A.
void TlxDesignationPattern::Drop(TlxFieldDef* dragged, TlxFieldDef* target, int x) {
    if (!AcceptsDrop(dragged, target, x)) return;
    BeginUpdate();
    Take(dragged);
    const int index = target->Index() + (x < fieldWidth_ / 2 ? 0 : 1);
    Put(dragged, target->block_, index);
    EndUpdate();
    Structure(target);
    if (OnChange) OnChange(dragged);
}

std::array<std::vector<TFieldDef*>, 4> TlxDesignationPattern::Definitions() const {
    std::array<std::vector<TFieldDef*>, 4> definitions;
    for (size_t b = 0; b < blocks_.size(); ++b)
        for (TlxFieldDef* field : blocks_[b]) definitions[b].push_back(field->def_);
    return definitions;
}

// ---- view ----

namespace {

// The format marks a drag as one of these boxes. The box itself is kept in dragged_, so the
// content of the data does not matter.
constexpr char kFieldMime[] = "application/x-materials-pattern-field";

}  // namespace

TlxDesignationPatternView::TlxDesignationPatternView(TlxDesignationPattern& control, QWidget* parent)
    : QScrollArea(parent), control_(control) {
    setObjectName(QStringLiteral("sbDesign"));
    panel_ = new QWidget;
    panel_->setObjectName(QStringLiteral("pnDesign"));
    panel_->setAcceptDrops(true);
    panel_->installEventFilter(this);
    line_ = new QWidget(panel_);
    line_->setStyleSheet(QStringLiteral("background: black;"));
    line_->hide();
    setWidget(panel_);
    setWidgetResizable(true);
    control_.OnLayout = [this] { Sync(); };
}

TlxDesignationPatternView::~TlxDesignationPatternView() { control_.OnLayout = nullptr; }

void TlxDesignationPatternView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The scroll area moves the panel itself, so the control is given scroll position 0; passing
    // the real one would shift the boxes twice.
    control_.SetPanel(viewport()->size(), 0);
}

QLabel* TlxDesignationPatternView::LabelOf(const TlxFieldDef* field) const {
    for (const auto& [f, label] : labels_)
        if (f == field) return label;
    return nullptr;
}

QString TlxDesignationPatternView::HintOf(const TlxFieldDef* field) const {
    if (!field) return QString();
    return OnGetHint ? OnGetHint(const_cast<TlxFieldDef*>(field)) : field->Caption();
}

TlxFieldDef* TlxDesignationPatternView::FieldOf(QObject* label) const {
    for (const auto& [f, l] : labels_)
        if (l == label) return f;
    return nullptr;
}

// Labels are matched to boxes by address and kept as long as the box stays. This matters when a
// click handled by a label sets off the layout: its widget survives the call.
void TlxDesignationPatternView::Sync() {
    std::vector<TlxFieldDef*> fields;
    for (int block : {bkLeft, bkTop, bkBottom, bkRight})
        for (TlxFieldDef* f : control_.Block(block)) fields.push_back(f);
    // Labels of fields that went are freed; every field has its label.
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (std::find(fields.begin(), fields.end(), it->first) == fields.end()) {
            delete it->second;
            it = labels_.erase(it);
        } else {
            ++it;
        }
    }
    int right = 0;
    for (TlxFieldDef* field : fields) {
        QLabel* label = LabelOf(field);
        if (!label) {
            label = new QLabel(panel_);
            label->setAlignment(Qt::AlignCenter);
            label->setAcceptDrops(true);
            label->installEventFilter(this);
            labels_.emplace_back(field, label);
        }
        label->setGeometry(field->Rect());
        // A caption wider than its box is cut at its end.
        label->setText(label->fontMetrics().elidedText(field->Caption(), Qt::ElideRight,
                                                       std::max(0, field->Rect().width() - 6)));
        // A hint of its own shows when the mouse enters the field (see eventFilter).
        label->setToolTip(OnGetHint ? QString() : field->Caption());
        label->setStyleSheet(field->Focused() ? QStringLiteral("background: #ffffe1; border: 2px solid #404040;")
                                              : QStringLiteral("background: #87ceeb; border: 1px solid #606060;"));
        label->show();
        right = std::max(right, field->Rect().right());
    }
    line_->setVisible(control_.LineVisible());
    line_->setGeometry(control_.LineRect());
    // When the boxes need more than the viewport, this minimum makes the scroll area offer its
    // horizontal bar.
    panel_->setMinimumWidth(right + control_.FieldMargin());
}

bool TlxDesignationPatternView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_) {
        if (event->type() == QEvent::MouseButtonDblClick && OnEmptyDoubleClick) OnEmptyDoubleClick();
        // Passed on because QScrollArea follows the resizing of its widget through this same
        // filter.
        return QScrollArea::eventFilter(watched, event);
    }
    TlxFieldDef* field = FieldOf(watched);
    if (!field) return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (OnGetHint) {
            auto* label = static_cast<QWidget*>(watched);
            QToolTip::showText(label->mapToGlobal(label->rect().bottomLeft()), HintOf(field), label, QRect(),
                               HintTimeout > 0 ? HintTimeout : -1);
        }
        return QScrollArea::eventFilter(watched, event);
    case QEvent::Leave:
        if (OnGetHint) QToolTip::hideText();
        return QScrollArea::eventFilter(watched, event);
    case QEvent::MouseButtonDblClick:
        // The focus comes first, since a handler may act on the focused field and not on its
        // argument, as the pattern editor's does.
        field->SetFocused(true);
        if (OnDoubleClick) OnDoubleClick(field);
        return true;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) field->SetFocused(true);
        pressed_ = mouse->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Under 5 pixels of dx plus dy a press stays a click: (2, 2) starts no drag, (3, 2) does.
        if (!control_.Editable || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - pressed_).manhattanLength() < 5)
            return true;
        dragged_ = field;
        auto* drag = new QDrag(watched);
        auto* data = new QMimeData;
        data->setData(QString::fromLatin1(kFieldMime), QByteArray("1"));
        drag->setMimeData(data);
        // exec returns when the drag is over, so dragged_ is set for just that time. Outside it
        // AcceptsDrop gets null and refuses.
        drag->exec(Qt::MoveAction);
        dragged_ = nullptr;
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        const bool accept = drag->mimeData()->hasFormat(QString::fromLatin1(kFieldMime)) &&
                            control_.AcceptsDrop(dragged_, field, drag->position().toPoint().x());
        if (accept) drag->acceptProposedAction();
        else drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        control_.Drop(dragged_, field, drop->position().toPoint().x());
        drop->acceptProposedAction();
        return true;
    }
    default: return QScrollArea::eventFilter(watched, event);
    }
}

}  // namespace materials
