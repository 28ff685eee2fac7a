/*
 * Opens a library at run time and resolves its functions, remembering only the first failure.
 */
#include "shared_library.h"

#include <dlfcn.h>

namespace sonorak::os {

SharedLibrary::SharedLibrary(const char* soname) : m_handle(::dlopen(soname, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        m_error = ::dlerror();
}

void* SharedLibrary::symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    ::dlerror();
    void* found = ::dlsym(m_handle, name);
    // Only the first missing name is reported; later ones keep its message.
    if (!found && m_error.empty()) {
        const char* why = ::dlerror();
        m_error = why ? why : std::string(name) + ": undefined symbol";
    }
    return found;
}

} // namespace sonorak::os
