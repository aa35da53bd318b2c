#pragma once
// A raster image placed in a drawing: a rectangle of a width and height in drawing units filled with
// the image of a raster, which is either linked (the document keeps the file's name, the file is read
// when the document opens and again when it changes) or embedded (the document keeps the pixels). An
// embedded image can be edited in an outside editor through a temporary file that the host watches.
// The image can be mirrored, shown as an icon of its pixel size, or drawn as a framed rectangle.
//
// The editor's temporary file is created exclusively (never over an existing file) in the system's
// temporary folder or the autosave folder; the editor is started with an argument list (program,
// file), no shell. The default application opens a file with xdg-open; "properties" asks the file
// manager on the session bus.
#include <memory>
#include <sys/types.h>

#include "ornil2/base/ExternalFiles.h"
#include "ornil2/drawing/gdi/Raster.h"
#include "outside/ornil1/Spool.h"
#include "outside/ornil1/String.h"

namespace ornil2 {

class CheckSumResult;

// How the outside editor opens the image: 0 edit, 1 open with another program, 2 properties.
using TeeTypRasterEdit = int;

class CMRaster : public virtual outside::ornil1::SpoolBase {
public:
    using string = outside::ornil1::string;
    // Document versions from which the resolution is stored.
    static constexpr std::int32_t kResolutionVersion = 0x0590005F;

    CMRaster();
    explicit CMRaster(outside::ornil1::SpoolReading);
    CMRaster(const TDib& dib, double width, double height, bool embedded);
    CMRaster(const char16_t* path, bool embedded, bool load);
    CMRaster(const CMRaster& other);
    // Copies everything; each object owns its own raster data.
    CMRaster& operator=(const CMRaster& other);
    // With or without deep, the raster data is copied (one owner each).
    void Assign(const CMRaster& other, bool deep);
    ~CMRaster() override;

    virtual void GetCheckSum(CheckSumResult& sum) const;
    virtual bool IsDegenerate() const;
    virtual void SetHMirror(bool on);
    virtual void SyncMirror();
    virtual void SetScale(double scale);
    virtual void SetResolution(int x, int y);
    virtual bool IsEnableChangeResolution() const { return !locked_; }
    virtual long GetCountColors() const;
    virtual bool ExternalFileChanged(const char16_t* path, bool& sizeChanged);
    virtual bool ChangeData(const string& name, bool& sizeChanged, bool checkFile);
    virtual bool GetRasterParam(TSize& pixels, TSize& resolution, double& width, double& height);
    virtual bool RasterSaveAs(const char16_t* path);
    virtual bool LoadFromBMP(HBITMAP bitmap);
    virtual bool RunExternalEditor(TeeTypRasterEdit mode);
    virtual void GetExternalFilesNames(SPArray<VanDocExternalFileUse>& list, ExternalFilesHandlingParam* param);
    virtual bool ReLoadData(const char16_t* path, bool* sizeChanged, bool checkFile);
    virtual void CalculateDimensions(const char16_t* path, double scale, double& width, double& height,
                                     TSize& resolution, bool& locked, bool checkFile);
    virtual void GetLocalGabarit(outside::quetra::QgRect& rect) const;
    virtual bool IsDrawAsRectangle(GrDraw& tool) const;
    virtual void DrawRasterGabarit(GrDraw& tool, bool diagonals);
    virtual bool IsLinkFromFile() const { return !IsEmbeded(); }
    virtual void LinkFromFile(const string& name) { fileName_ = name; }

    bool IsEmbeded() const { return flags_ & 1; }
    void SetEmbeded(bool on) { flags_ = on ? flags_ | 1 : flags_ & ~1; }
    bool IsHMirror() const { return flags_ & 2; }
    bool IsIcon() const { return flags_ & 4; }
    void SetIcon(bool on) { flags_ = on ? flags_ | 4 : flags_ & ~4; }
    bool IsBadReading() const { return state_ & 1; }
    void SetBadReading(bool on) { state_ = on ? state_ | 1 : state_ & ~1; }
    bool IsExternalEditing() const { return editing_; }
    const string& GetFileName() const { return fileName_; }
    void SetFileName(const string& name) { fileName_ = name; }
    const string& GetTempFileName() const { return tempFile_; }
    double GetScale() const { return scale_; }
    double GetWidth() const { return width_; }
    double GetHeight() const { return height_; }
    void SetSize(double width, double height) {
        width_ = width;
        height_ = height;
    }
    double GetWidthRatio() const { return widthRatio_; }
    TSize GetResolution() const { return resolution_; }
    TSize GetSourceSize() const;
    bool IsEqualRaster(const CMRaster& other) const;
    CSRaster* GetRasterData() const { return raster_.get(); }
    // Characteristic points of the rectangle: 1 (0, h) .. 8 (w/2, h/2), any other (0, 0).
    void GetLocalPointByIndex(unsigned index, double& x, double& y) const;

    // Draws the image (or its frame) in the tool's current coordinate system.
    void DrawRaster(GrDraw& tool, bool strictColour, bool frame, const outside::quetra::QgRegion* clip);
    void DrawRasterDirect(GrDraw& tool, double x, double y, double width, double height, double angle, COLORREF colour);

    static void Read(outside::ornil1::reader& in, CMRaster* raster);
    static void Write(outside::ornil1::writer& out, const CMRaster* raster);
    // Loads the linked file after the document was read; older documents get their scale corrected.
    static void ReadExternal(outside::ornil1::reader& in, CMRaster* raster);

    // Whether the last SetScale or SetHMirror changed the object.
    static inline bool propRes = false;

protected:
    void LoadFromFile(bool embedded);

private:
    void forgetEditor();
    bool startEditor(TeeTypRasterEdit mode, const string& program);

    std::unique_ptr<CSRaster> raster_;
    double width_ = 0, height_ = 0;
    double scale_ = 1.0;
    // The outside editor: its process (0 when the shell opened the file without one) while recorded.
    pid_t editor_ = 0;
    bool editing_ = false;
    string tempFile_;
    bool locked_ = false;
    double widthRatio_ = 1.0;
    string fileName_;
    TSize resolution_{0, 0};
    unsigned char state_ = 0;
    unsigned char flags_ = 0;
};

} // namespace ornil2
