/*
 * Walks a voice's lines with one cursor, which rests between calls on the next note line, the end
 * byte or the list's end.
 */
#include "console_timing.h"

#include "model/errors.h"
#include "model/note_line.h"

namespace sonorak {

ConsoleNotes::ConsoleNotes(LineRange lines, const Tempo& tempo) : m_lines(lines), m_tempo(tempo)
{
    while (m_line < m_lines.size() && continues(m_line))
        ++m_line; // continuation lines before any note: no sound and no time
}

bool ConsoleNotes::continues(std::size_t line) const
{
    // A line that reads as both counts as the end byte, so neither skipping loop passes it.
    return ReadsAsContinuationLine(m_lines[line]) && !ReadsAsEmptyLine(m_lines[line]);
}

bool ConsoleNotes::next(ConsoleNote& note)
{
    if (m_line >= m_lines.size() || ReadsAsEmptyLine(m_lines[m_line]))
        return false;
    const std::string_view line = m_lines[m_line];
    note.frames = FrameCount(ParseDuration(line), m_tempo);
    // Thrown before the cursor moves, so another call meets the same line.
    if (note.frames < 0)
        throw InvalidLineError(line);
    note.line = m_line;
    while (++m_line < m_lines.size() && continues(m_line)) {
    }
    note.lines = m_line - note.line;
    return true;
}

} // namespace sonorak
