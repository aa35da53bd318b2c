// Resource bundle files are read from the installation folder, and their strings serve as formats: any
// bytes must load or be refused, and no string of a loaded bundle may make the checked formatter read an
// argument that is not there.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ornil2/base/Resources.h"
#include "ornil2/base/TextFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ornil2-resources-fuzz-" + std::to_string(getpid()) + ".res")).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const ornil2::ModuleHandle module = ornil2::LoadResourceModule(std::u16string(path.begin(), path.end()));
    if (const ornil2::ResourceBundle* bundle = ornil2::ModuleResources(module)) {
        const std::vector<ornil2::FormatArg> args{std::u16string_view(u"Сталь"), 12LL, 2.5};
        for (unsigned block = 1; block <= 8; ++block) {
            if (const ornil2::ResourceBundle::Block* strings = bundle->FindBlock(block)) {
                for (const std::u16string& text : *strings) {
                    (void)ornil2::FormatSignature(text);
                    (void)ornil2::FormatChecked(text, args);
                    (void)ornil2::FormatChecked(text, {});
                    (void)ornil2::SameConversions(u"%s: %d", text);
                }
            }
        }
        for (unsigned id = 0; id < 16; ++id) (void)ornil2::LoadRCDataTable(id, module);
    }
    ornil2::FreeResourceModule(module);
    std::remove(path.c_str());
    return 0;
}
