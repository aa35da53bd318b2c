#include "ornil2/drawing/ogl/OglFonts.h"

#include <map>

namespace ornil2 {

namespace {
// The cache of a context. Glyphs are not made on this platform yet: no font is handed out, so texts
// draw nothing.
class OglFontMap final : public OglFontCache {
public:
    explicit OglFontMap(OglContext* context) : context_(context) {
        if (context_) context_->AddRef();
    }
    ~OglFontMap() override {
        Clear();
        if (context_) context_->Release();
    }
    OglFont* GetFont(HFONT) override { return nullptr; }
    void RemoveFont(HFONT) override {}
    void Clear() override {
        for (auto& [key, font] : fonts_) font->Release();
        fonts_.clear();
    }
    void ReleaseUnused() override {
        for (auto it = fonts_.begin(); it != fonts_.end();) {
            if (it->second->RefCount() <= 1) {
                it->second->Release();
                it = fonts_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    OglContext* context_;
    std::map<std::uint32_t, OglFont*> fonts_;
};
} // namespace

OglFontCache* NewOglFontCache(OglContext* context) { return new OglFontMap(context); }

OglTexFont* NewOglGuiFont(OglContext*, HFONT) { return nullptr; }

} // namespace ornil2
