#pragma once

// The design form of the compression spring over `ProjectCalcLogic`.

#include "plugins/pressel/ProjectCalcLogic.h"
#include "plugins/spring/SpringForm.h"

#include <memory>

class QLabel;
class QToolButton;
class QLineEdit;
class QScrollBar;

namespace plugins::pressel {

class ProjectCalcWindow : public spring::SpringForm<ProjectCalcLogic> {
public:
    ProjectCalcWindow(CompressionCore& core, spring::SpringPlugin& plugin, QWidget* parent);
    ~ProjectCalcWindow() override;

    QScrollBar* EndTypeBar() const { return endType_; }
    void Refresh() override;

protected:
    // The check form builds on the design form with a logic of its own and its help topic.
    ProjectCalcWindow(std::unique_ptr<ProjectCalcLogic> logic, spring::SpringPlugin& plugin, int helpContext, QWidget* parent);

    QToolButton* klassUp_ = nullptr;
    QToolButton* klassDown_ = nullptr;

private:
    QLineEdit* ns2_ = nullptr;
    QLineEdit* ns3_ = nullptr;
    QScrollBar* endType_ = nullptr;
    QLabel* endPicture_ = nullptr;
};

}  // namespace plugins::pressel
