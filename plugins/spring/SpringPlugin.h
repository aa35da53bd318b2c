#pragma once

// The entry points and windows of the two spring plug-ins (Pressel, Tensel), over their plug-in-wide values
// (SpringPluginState.h). Each plug-in library holds one `SpringPlugin`, made from its definition and a factory of its
// input forms.

#include "plugins/spring/PrinterCapabilities.h"
#include "plugins/spring/SpringPluginState.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <exception>
#include <functional>
#include <memory>

namespace plugins::spring {

// Makes the input form of a road. The form is a QDialog (Esc rejects it); the owner is the host's
// window or null. Every further window of the plug-in must have the input form among its parents.
using SpringFormFactory = std::function<std::unique_ptr<QDialog>(SpringRoad road, QWidget* owner)>;

class SpringPlugin : public SpringPluginState {
public:
    SpringPlugin(SpringPluginDefinition definition, SpringFormFactory factory = nullptr);
    ~SpringPlugin() override;
    SpringPlugin(const SpringPlugin&) = delete;
    SpringPlugin& operator=(const SpringPlugin&) = delete;

    // One export call: table check, host values, the input form shown modally. 1 = confirmed,
    // 0 = cancelled or the tables cannot be opened, -1 = the user aborted the program. Never throws.
    int Run(SpringRoad road, void* hostWindow, const char* dataFolderUtf8) noexcept;

    // The user's confirmation to abort: sets the abort flag and closes every form of the plug-in.
    void AskAbortProgram();
    // True for the input form of the running call and any window that has it among its parents.
    bool IsPluginWindow(const QWidget* widget) const;
    void SetFormFactory(SpringFormFactory factory) { factory_ = std::move(factory); }

    // The report printer layer, one per library: reads the printer's capabilities (print utility).
    PrinterCapabilityLayer printerLayer;

private:
    class KeyFilter;
    friend class KeyFilter;

    QWidget* CheckOwner() const override;
    int runForm(SpringRoad road, void* hostWindow, const char* dataFolderUtf8);

    SpringFormFactory factory_;
    QPointer<QDialog> inputForm_;
    bool asking_ = false;
};

// Stands for an input form until the road's own form is built: the caption and a Cancel button.
std::unique_ptr<QDialog> MakeSpringPlaceholderForm(QWidget* owner);

}  // namespace plugins::spring
