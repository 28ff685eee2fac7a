#pragma once
// The folder the editor renders its work file into for the outside player: the current folder,
// the user's cache folder when the editor is started from the desktop menu, a temporary folder
// in the tests and the benchmark. It hands out absolute paths, so nothing depends on the
// process's current folder once it is made.
#include <string>

namespace sonorak::os {

// The rendering the outside player plays, by its name in the work folder.
inline constexpr const char* kWorkFile = "tmp.vgm";

class WorkFolder {
public:
    // The current folder, as it is now.
    WorkFolder();
    // `folder`, made absolute against the current folder.
    explicit WorkFolder(const std::string& folder);

    // The folder's absolute path.
    const std::string& path() const { return m_path; }
    // The absolute path of the work file, tmp.vgm, in the folder.
    std::string workFile() const;

private:
    std::string m_path;
};

} // namespace sonorak::os
