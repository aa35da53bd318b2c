#pragma once

#include <QString>
#include <Qt>

#include <functional>
#include <vector>

namespace materials {

// What a progress report tells the handler.
enum TProgressCode : unsigned char {
    pcStart = 0,           // value: the number of steps
    pcPosition = 1,        // value: the position; the answer False stops the operation
    pcEnd = 2,
    pcStatusText = 6,      // text: the status text, empty to clear it
    pcMaxGrows = 7,        // value: the steps added
    pcStoppableBegin = 8,  // a stoppable operation begins: forget earlier stop requests, disable closing
    pcStoppableEnd = 9,
};

// The window's handler: answers True to go on, False to stop. A handler answers True to codes it ignores.
using TProgressHandler = std::function<bool(TProgressCode code, int value, const QString& text)>;

// Turns the reports of a long operation into calls of the handler that the showing window installed. With no
// handler installed every report is dropped and the operation goes on.
class TCustomProgressIndicator {
public:
    TCustomProgressIndicator() = default;
    virtual ~TCustomProgressIndicator() = default;
    TCustomProgressIndicator(const TCustomProgressIndicator&) = delete;
    TCustomProgressIndicator& operator=(const TCustomProgressIndicator&) = delete;

    // Replaces the handler; with Coarse only every hundredth part of the positions reaches it.
    virtual void SetHandler(bool coarse, TProgressHandler handler);
    // Switches Coarse alone, keeping the handler.
    void SetCoarse(bool coarse) { coarse_ = coarse; }
    void Start(int steps, const QString& statusText = {});
    // The handler's answer; True without asking it for positions that Coarse skips.
    bool Progress(int position);
    // The handler's answer whatever Coarse says.
    bool ForceProgress(int position);
    // Reports the final position Max (so the display ends full), the end and a cleared status text.
    void Finish();
    void GrowMax(int steps);
    // -1 while idle; otherwise Max / 100, at least 1.
    int GetStep() const;
    void PushStatus(const QString& text, Qt::CursorShape cursor);
    // Shows the status below the top one again, or clears the status with the default cursor.
    void PopStatus();
    void BeginStoppable(const QString& prompt);
    void EndStoppable();

    int Max() const { return max_; }
    bool Running() const { return running_; }
    bool Coarse() const { return coarse_; }
    const QString& StopPrompt() const { return stopPrompt_; }
    bool HasHandler() const { return static_cast<bool>(handler_); }

private:
    bool Call(TProgressCode code, int value = 0, const QString& text = {}) const;

    std::vector<std::pair<QString, Qt::CursorShape>> statusStack_;  // oldest first
    TProgressHandler handler_;
    int max_ = -1;
    bool running_ = false;
    bool coarse_ = false;
    QString stopPrompt_;
};

class TProgressIndicator : public TCustomProgressIndicator {
public:
    void SetHandler(bool coarse, TProgressHandler handler) override;
};

// The process-wide indicator, made on first use without a handler.
TProgressIndicator& GetProgressIndicator();

}  // namespace materials
