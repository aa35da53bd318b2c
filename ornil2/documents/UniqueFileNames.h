#pragma once
// Unique file names: names free on disk and not yet handed out in this process, made from a template
// with a run of 'X', listed until they are released; at unload the files of names marked for it are
// deleted. Each name is created on disk, empty and with mode 0600, before it is handed out, so that no
// other process can take it in between: callers write over the file.
#include <memory>
#include <string>
#include <vector>

#include "ornil2/base/FileServices.h"

namespace ornil2 {

class TempFiles final : public UniqueFileNameService {
public:
    TempFiles() = default;
    ~TempFiles() override;
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // A new name in the folder (its run of 'X' filled with random lower-case letters, the run counted
    // up while the name is taken); null for a template without 'X', a run under six, an exhausted run,
    // a name over 259 characters or a folder where the file cannot be created. A null template is the
    // library's string 1049.
    const char16_t* GetUniqueFileName(const char16_t* folder, const char16_t* nameTemplate,
                                      bool deleteAtUnload) override;
    // Deletes the file; when that worked (or there was no file) the name is forgotten.
    void ReleaseUniqueFileName(const char16_t* name) override;

    std::size_t Count() const { return files_.size(); }

    // Where the letters of a new run come from: the system's random source unless a test sets another.
    using LetterSource = char16_t (*)();
    static void SetLetterSource(LetterSource source);

private:
    struct TempFile {
        std::u16string name;
        bool deleteAtUnload = false;
    };
    bool listed(const std::u16string& name) const;
    std::vector<std::unique_ptr<TempFile>> files_;
};

// The process's list (the one installed as the unique-name service at start-up).
TempFiles& GetTempFiles();

} // namespace ornil2
