/*
 * Forwards the stages of a long operation to one handler and returns its answer to position
 * reports. Start sets the maximum that GetStep divides for coarse filtering, and Finish returns
 * the object to idle. Status texts are stacked with their cursors, so a nested step can bring back
 * the outer ones.
 */
#include "materials/foundation/ProgressIndicator.h"

#include "materials/foundation/ScreenCursor.h"

namespace materials {

bool TCustomProgressIndicator::Call(TProgressCode code, int value, const QString& text) const {
    // An operation may run where no window shows its progress: it then simply goes on.
    return handler_ ? handler_(code, value, text) : true;
}

void TCustomProgressIndicator::SetHandler(bool coarse, TProgressHandler handler) {
    handler_ = std::move(handler);
    coarse_ = coarse;
}

void TCustomProgressIndicator::Start(int steps, const QString& statusText) {
    Call(pcStart, steps);
    Call(pcStatusText, 0, statusText);
    max_ = steps;
    running_ = true;
}

bool TCustomProgressIndicator::Progress(int position) {
    if (coarse_) {
        const int step = GetStep();
        // With a maximum of 250 the step is 2: position 3 returns true unasked, 4 reaches the
        // handler.
        if (step > 0 && position % step != 0) return true;
    }
    return Call(pcPosition, position);
}

bool TCustomProgressIndicator::ForceProgress(int position) { return Call(pcPosition, position); }

void TCustomProgressIndicator::Finish() {
    // Bypasses the coarse filter, and must precede the reset of max_ below.
    Call(pcPosition, max_);
    Call(pcEnd);
    Call(pcStatusText);
    max_ = -1;
    running_ = false;
}

void TCustomProgressIndicator::GrowMax(int steps) {
    max_ += steps;
    Call(pcMaxGrows, steps);
}

int TCustomProgressIndicator::GetStep() const {
    if (max_ < 0) return -1;
    const int step = max_ / 100;
    // A maximum below 100 divides to 0, which Progress would treat as no filter; 1 also passes
    // every position.
    return step == 0 ? 1 : step;
}

void TCustomProgressIndicator::PushStatus(const QString& text, Qt::CursorShape cursor) {
    Call(pcStatusText, 0, text);
    SetScreenCursor(cursor);
    statusStack_.emplace_back(text, cursor);
}

void TCustomProgressIndicator::PopStatus() {
    if (!statusStack_.empty()) statusStack_.pop_back();
    QString text;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    if (!statusStack_.empty()) std::tie(text, cursor) = statusStack_.back();
    Call(pcStatusText, 0, text);
    SetScreenCursor(cursor);
}

void TCustomProgressIndicator::BeginStoppable(const QString& prompt) {
    // Stored before the call, so the handler can already read it through StopPrompt.
    stopPrompt_ = prompt;
    Call(pcStoppableBegin);
}

void TCustomProgressIndicator::EndStoppable() { Call(pcStoppableEnd); }

void TProgressIndicator::SetHandler(bool coarse, TProgressHandler handler) {
    TCustomProgressIndicator::SetHandler(coarse, std::move(handler));
}

TProgressIndicator& GetProgressIndicator() {
    static TProgressIndicator indicator;
    return indicator;
}

}  // namespace materials
