#pragma once
// Lines of text as the code views and the files hold them: bytes, no line break.
#include <string>
#include <vector>

namespace sonorak {

using TextLines = std::vector<std::string>;

} // namespace sonorak
