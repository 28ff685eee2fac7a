#pragma once
// Small helpers shared by the tests.
#include "editor/document.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

namespace test {

// Records the messages the core shows.
struct RecordingMessenger : sonorak::Messenger {
    std::vector<std::string> shown;
    void showMessage(const std::string& text) override { shown.push_back(text); }
};

inline std::vector<std::string> Lines(const sonorak::LineList& list)
{
    return list.lines();
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A fresh folder under /tmp for one test.
inline std::string TempDir()
{
    char name[] = "/tmp/sonorak-test-XXXXXX";
    return ::mkdtemp(name);
}

// A fresh folder for one test, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() : m_path(TempDir()) {}
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Works in `folder` until it goes out of scope, then returns to the previous folder.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

inline std::string DataPath(const std::string& name)
{
    return std::string(SONORAK_TEST_DATA) + "/" + name;
}

} // namespace test
