/*
 * Scans kDurations for a code; the continuation count uses the same lookup, so both accept the
 * same codes.
 */
#include "duration.h"

namespace sonorak {

const Duration* FindDuration(std::string_view code)
{
    for (const Duration& row : kDurations)
        if (code == row.code)
            return &row;
    return nullptr;
}

int ContinuationCount(std::string_view code)
{
    const Duration* row = FindDuration(code);
    return row ? row->continuations : 0;
}

} // namespace sonorak
