#include "work_folder.h"

#include <filesystem>

namespace sonorak::os {

WorkFolder::WorkFolder() : m_path(std::filesystem::current_path().string()) {}

WorkFolder::WorkFolder(const std::string& folder)
    : m_path(std::filesystem::absolute(folder).lexically_normal().string())
{
    // "/tmp/x/" and "/tmp/x" are one folder: no trailing separator but for the root.
    if (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
}

std::string WorkFolder::workFile() const
{
    return (std::filesystem::path(m_path) / kWorkFile).string();
}

} // namespace sonorak::os
