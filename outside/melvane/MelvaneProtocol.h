#pragma once

// The text the spring plug-ins and the material picker exchange: a name, then seven value/flag pairs,
// each field followed by "#". A "#" inside a name would shift every field after it, so the picker
// never sends one.

#include <QString>

#include <array>
#include <optional>

namespace outside::melvane {

struct MaterialChoice {
    QString name;                   // "_" on the wire when there is none
    std::array<double, 7> values{}; // density, -, shear modulus, -, allowable stress, -, -
    std::array<int, 7> flags{};     // 1 where the caller wants the value
};

// Reads a request; empty when it does not have the 15 fields.
std::optional<MaterialChoice> ParseRequest(const QString& text);
// The answer for a chosen material, in the request's layout.
QString BuildAnswer(const MaterialChoice& choice);
// A name the picker can send back: not blank and without "#".
bool IsSendableName(const QString& name);

}  // namespace outside::melvane
