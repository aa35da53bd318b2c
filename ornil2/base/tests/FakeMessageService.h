/*
 * Supplies test doubles for the three sources that message box code asks: the host window, the
 * answer mode and the balloon option. MessageFixtureScope registers all three by address in
 * process-wide slots and clears them when it ends, so two scopes must not overlap. Tests set the
 * public fields before a call and read the recorded ones after it.
 */
#pragma once
// A host window for the message boxes that records what it is asked to show and answers boxes
// from a queue (IDOK when the queue is empty).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/MessageBoxes.h"

namespace ornil2::testing {

struct ShownBox {
    std::u16string text;
    std::u16string caption;
    unsigned style;
    unsigned helpContext;
};

class FakeMessageService : public MessageService {
public:
    bool mainWindow = true;
    bool enabled = true;
    std::deque<int> answers;
    std::vector<ShownBox> boxes;
    std::vector<std::unique_ptr<BalloonRequest>> balloons;
    std::vector<bool> modalStates;
    std::vector<unsigned> beeps;
    std::u16string appName = u"Vantrel";

    bool HasMainWindow() const override { return mainWindow; }
    bool IsMainWindowEnabled() const override { return enabled; }
    void ModalBoxState(bool ended) override { modalStates.push_back(ended); }
    int ShowBox(const std::u16string& text, const std::u16string& caption, unsigned style, unsigned helpContext) override {
        boxes.push_back({text, caption, style, helpContext});
        // Answers are used up in order: with {IDNO, IDYES} the first box gets No, the second Yes
        // and any later one IDOK.
        if (answers.empty()) return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool PostBalloon(std::unique_ptr<BalloonRequest> request) override {
        // The fake takes ownership, so a test can still examine the request after the call, and
        // posting is reported as successful each time.
        balloons.push_back(std::move(request));
        return true;
    }
    void Beep(unsigned type) override { beeps.push_back(type); }
    std::u16string ApplicationName() const override { return appName; }
};

struct FakeAnswers : MessageAnswerSource {
    int mode = 0;
    bool enabled = true;
    int GetAnswerMode() const override { return mode; }
    bool AreMessagesEnabled() const override { return enabled; }
};

struct FakeBalloonOption : BalloonOptionSource {
    bool on = false;
    bool UseBallons() const override { return on; }
};

// Installs the fakes for one test and removes them afterwards.
struct MessageFixtureScope {
    FakeMessageService service;
    FakeAnswers answers;
    FakeBalloonOption balloonOption;
    MessageFixtureScope() {
        SetMessageService(&service);
        SetMessageAnswerSource(&answers);
        SetBalloonOptionSource(&balloonOption);
    }
    ~MessageFixtureScope() {
        // The destructor body runs before the members are destroyed, so the slots never point at
        // dead fakes.
        SetMessageService(nullptr);
        SetMessageAnswerSource(nullptr);
        SetBalloonOptionSource(nullptr);
    }
};

} // namespace ornil2::testing
