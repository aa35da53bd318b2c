// Driver strings as they come: a version string and an extension list with a name to look up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ornil2/drawing/ogl/OglContextFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string first = input.substr(0, cut);
    const std::string rest = cut == std::string::npos ? std::string() : input.substr(cut + 1);
    (void)ornil2::OglVersionOf(first.c_str());
    const std::size_t space = rest.find(' ');
    const std::string name = space == std::string::npos ? rest : rest.substr(0, space);
    (void)ornil2::OglExtSupportedIn(rest.c_str(), name.c_str());
    (void)ornil2::OglExtSupportedIn(first.c_str(), rest.c_str());
    return 0;
}
