/*
 * Joins the warnings that have something to say into one line, in a fixed order.
 */
#include "rendering_warnings.h"

#include "codegen/console_drift.h"
#include "codegen/misread_rows.h"
#include "editor/unplayable_notes.h"

#include <QStringList>

#include <string>

using namespace sonorak;

QString RenderingWarnings(const Document& doc, NoteScope lists)
{
    QStringList warnings;
    // Misread rows are sought for the slots alone; otherwise an empty string takes their place and
    // is skipped, leaving no stray dash.
    for (const std::string& warning : {UnplayableNotesStatus(doc, lists), ConsoleDriftWarning(doc, lists),
                                       lists == NoteScope::Slots ? MisreadRowsWarning(doc) : std::string()})
        if (!warning.empty())
            warnings << QString::fromUtf8(warning.c_str());
    return warnings.join(QStringLiteral(" — "));
}
