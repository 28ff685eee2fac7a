#pragma once
// What takes the lines of generated code as a thread makes them: the first ones to show at once,
// the others in pieces, then word that every line came (or that no more come).
#include "model/text_lines.h"

#include <functional>

class CodeLines {
public:
    virtual ~CodeLines() = default;
    // The first lines, with more to come: `rest` brings every line still to come, for whatever
    // needs the whole text at once.
    virtual void beginLines(sonorak::TextLines first, std::function<void()> rest) = 0;
    // The next lines, under the others.
    virtual void appendLines(sonorak::TextLines lines) = 0;
    // Every line came.
    virtual void endLines() = 0;
    // No more lines come, though not all came: what came stays.
    virtual void stopLines() = 0;
};
