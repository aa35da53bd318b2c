#pragma once
// The user's local curve styles in the project catalog: a project item whose value is a curve style
// container, stored as one persistent object ("class GrLocalCurveStylesContainer").
#include "ornil2/base/options/OptionContainer.h"
#include "ornil2/drawing/styles/CurveStylesBank.h"

namespace ornil2 {

class ItStylesCfg : public ItProjectItem {
public:
    ItStylesCfg(const char16_t* name, unsigned group, unsigned item, unsigned defaultId, bool loadAtStart,
                ModuleHandle module);
    ItStylesCfg(const ItStylesCfg& other);
    ItStylesCfg& operator=(const ItStylesCfg&) = delete;

    // The item has no text form.
    void Parse() override {}
    void Pack() override {}
    void Read(outside::ornil1::reader& in) override;
    void Write(outside::ornil1::writer& out) override;

    GrLocalCurveStylesContainer& GetContainer() { return container_; }
    // Marks the item modified (even for an equal container) and takes the styles.
    void SetContainer(const GrLocalCurveStylesContainer& styles);

private:
    GrLocalCurveStylesContainer container_;
};

class ItStylesOpt : public ItOptionContainer {
public:
    ItStylesOpt();
    ItStylesOpt(const ItStylesOpt& other);

    ItStylesCfg CurveStyles;
    EndContainer end{this};
};

// The singleton, built on first use.
ItStylesOpt& GetStylesOpt();

// Where the curve styles live in the project catalog.
inline constexpr unsigned kCurveStylesGroup = 14056;
inline constexpr unsigned kCurveStylesItem = 14057;

} // namespace ornil2
