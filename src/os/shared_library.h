#pragma once
// A shared library opened when it is first needed instead of at start-up, so that a program that
// never plays or exports a sound never loads the sound libraries and the dozens behind them.
#include <string>

namespace sonorak::os {

class SharedLibrary {
public:
    // Opens `soname` ("libSDL2-2.0.so.0"); error() tells when it could not.
    explicit SharedLibrary(const char* soname);
    // The library stays loaded to the end of the process: its threads may outlive any one user.
    ~SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Points `function` at the library's function `name`, or at nothing when it has none.
    template <typename F>
    void bind(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(symbol(name));
    }
    // The dynamic loader's message for the first failure: the library or a bound function
    // missing. Empty when everything was found.
    const std::string& error() const { return m_error; }

private:
    void* symbol(const char* name);

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace sonorak::os
