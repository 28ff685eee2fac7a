#pragma once
// What the imports' reports share: numbers written the French way, and the lines on the module
// the arrangement makes.
#include "song_arrangement.h"

#include <string>
#include <vector>

namespace sonorak {

// A number with a comma for decimals and `digits` of them; a value that rounds to zero has no sign.
std::string DecimalText(double value, int digits);

// A whole number with a narrow no-break space between thousands: "32 768".
std::string GroupedText(long long value);

// "1 ligne", "3 lignes": French counts 0 and 1 in the singular.
std::string CountedText(long long value, const char* one, const char* many);

// An import in one short line, for a status bar: the notes placed, the tempo, the module's size.
std::string ImportSummaryText(int placed, long bpm, const ArrangementReport& arrangement);

// The module's line, and where it stops when it cannot hold the whole tune; `noise` names the
// noise's slots.
std::vector<std::string> ArrangementReportLines(const ArrangementReport& report, bool noise);

} // namespace sonorak
