// sonorak-midi-measure: the import measured on real MIDI files, one line per file.
//
//   sonorak-midi-measure FILE.mid...
//
// For each file: the share of sixteenth steps where the file's highest note is in voice 1 and in
// some voice (from the file's notes, not from the import's own count), the
// speed error against the file's main tempo, the grid, the module's size and whether sdasz80
// assembles it (or the refusal, with its reason). A summary with the medians and the worst ends
// the output. The assembler is run from PATH; the module is written in a temporary folder.
#include "codegen/module.h"
#include "files/text_file.h"
#include "import/midi_file.h"
#include "import/midi_import.h"
#include "model/errors.h"
#include "model/note_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace sonorak;

namespace {

// Assembles `module` with sdasz80; its exit status, -1 when it could not be started.
int assemble(const TextLines& module, const std::string& folder)
{
    const std::string source = folder + "/tune.s";
    std::FILE* out = std::fopen(source.c_str(), "wb");
    if (!out)
        return -1;
    const std::string text = JoinLines(module);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    const std::string object = folder + "/tune.rel";
    char* const argv[] = {const_cast<char*>("sdasz80"), const_cast<char*>("-plosgff"), const_cast<char*>(object.c_str()),
                          const_cast<char*>(source.c_str()), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "sdasz80", &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The MIDI pitch each line of a voice sounds, -1 where it rests.
std::vector<int> pitchPerLine(const std::vector<std::string>& voice)
{
    static const char* const names[] = {"DO", "DO #", "RE", "RE #", "MI", "FA", "FA #", "SOL", "SOL#", "LA", "LA #", "SI"};
    std::vector<int> out;
    int now = -1;
    for (const std::string& line : voice) {
        if (line == "-")
            break;
        // The separator is the last line of a note struck again after it: part of that note.
        if (line != "*" && line != kSeparatorLine) {
            now = -1;
            const std::string name = ParseNoteName(line);
            for (int n = 0; n < 12; ++n)
                if (name == names[n])
                    now = (ParseOctave(line) + 2) * 12 + n;
        }
        out.push_back(now);
    }
    return out;
}

// Of the sixteenth steps where the file sounds a note (channel 10 aside), the shares where
// voice 1, and where some voice, sounds the highest one, an octave move allowed: measured on
// the file's own notes in ticks, at the middle of each step, independently of the reduction.
void topLine(const MidiNotes& file, const ImportResult& result, double& inVoice1, double& inAny)
{
    const std::int64_t quarter = file.ticksPerQuarter;
    std::int64_t steps = 0;
    for (const MidiNote& n : file.notes)
        steps = std::max<std::int64_t>(steps, (static_cast<std::int64_t>(n.end) * 4 + quarter - 1) / quarter);
    std::vector<int> top(static_cast<std::size_t>(steps), -1);
    for (const MidiNote& n : file.notes) {
        if (n.channel == 9)
            continue;
        for (std::int64_t step = n.start * 4 / quarter; step < steps; ++step) {
            const std::int64_t middle = step * quarter / 4 + quarter / 8;
            if (middle >= n.end)
                break;
            if (middle >= n.start)
                top[static_cast<std::size_t>(step)] = std::max(top[static_cast<std::size_t>(step)], static_cast<int>(n.pitch));
        }
    }
    std::array<std::vector<int>, 3> heard;
    for (std::size_t v = 0; v < 3; ++v)
        heard[v] = pitchPerLine(result.voices[v]);
    const std::int64_t perQuarter = result.report.linesPerQuarter;
    std::int64_t sounding = 0, first = 0, any = 0;
    for (std::int64_t step = 0; step < steps; ++step) {
        const int want = top[static_cast<std::size_t>(step)];
        if (want < 0)
            continue;
        ++sounding;
        const std::int64_t middle = step * quarter / 4 + quarter / 8;
        const auto line = static_cast<std::size_t>(middle * perQuarter / quarter);
        bool found = false;
        for (std::size_t v = 0; v < 3; ++v) {
            const bool plays = line < heard[v].size() && heard[v][line] >= 0 && (heard[v][line] - want) % 12 == 0;
            first += v == 0 && plays;
            found = found || plays;
        }
        any += found;
    }
    inVoice1 = sounding ? static_cast<double>(first) / static_cast<double>(sounding) : 1;
    inAny = sounding ? static_cast<double>(any) / static_cast<double>(sounding) : 1;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: sonorak-midi-measure FILE.mid...\n", argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    char folderTemplate[] = "/tmp/sonorak-measure-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (!folder)
        return 1;
    std::vector<double> voice1, any, error;
    int assembled = 0, refused = 0, failed = 0, incomplete = 0;
    std::printf("%-44s %7s %7s %8s %5s %7s %5s %s\n", "file", "top v1", "top any", "speed", "grid", "bytes", "rows",
                "module");
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::string name = path.substr(path.find_last_of('/') + 1);
        if (name.size() > 44)
            name = name.substr(0, 43) + "~";
        try {
            const std::string bytes = ReadMidiBytes(path);
            const ImportResult result = ImportMidi(bytes, ImportOptions{});
            const ImportReport& r = result.report;
            double topVoice1 = 0, topAny = 0;
            topLine(CollectNotes(ReadMidiFile(bytes)), result, topVoice1, topAny);
            Document doc;
            ApplyMidiImport(doc, result, false);
            std::string outcome;
            try {
                TextLines module;
                GenerateModule(doc, module);
                const int status = assemble(module, folder);
                outcome = status == 0 ? "assembles" : "sdasz80 fails (" + std::to_string(status) + ")";
                (status == 0 ? assembled : failed) += 1;
            } catch (const Error& e) {
                outcome = std::string("generator refuses: ") + e.what();
                ++failed;
            }
            if (r.arrangement.stopLine >= 0) {
                outcome += ", stops at line " + std::to_string(r.arrangement.stopLine + 1) + " of " +
                           std::to_string(r.arrangement.tuneLines);
                ++incomplete;
            }
            voice1.push_back(topVoice1);
            any.push_back(topAny);
            error.push_back(std::fabs(r.speedError));
            std::printf("%-44s %6.1f%% %6.1f%% %7.3f%% %5d %7zu %5d %s\n", name.c_str(), topVoice1 * 100, topAny * 100, r.speedError * 100, r.linesPerQuarter, r.arrangement.moduleBytes,
                        r.arrangement.rows, outcome.c_str());
        } catch (const std::exception& e) {
            ++refused;
            std::printf("%-44s refused: %s\n", name.c_str(), e.what());
        }
    }
    const auto worst = [](const std::vector<double>& v, bool low) {
        return v.empty() ? 0.0 : low ? *std::min_element(v.begin(), v.end()) : *std::max_element(v.begin(), v.end());
    };
    std::printf("\n%zu files imported, %d refused; modules: %d assemble, %d fail, %d incomplete\n", voice1.size(),
                refused, assembled, failed, incomplete);
    std::printf("top note in voice 1: median %.1f%%, worst %.1f%%\n", median(voice1) * 100, worst(voice1, true) * 100);
    std::printf("top note in some voice: median %.1f%%, worst %.1f%%\n", median(any) * 100, worst(any, true) * 100);
    std::printf("speed error: median %.3f%%, worst %.3f%%\n", median(error) * 100, worst(error, false) * 100);
    const std::string cleanup = std::string(folder);
    for (const char* file : {"/tune.s", "/tune.rel", "/tune.lst", "/tune.sym"})
        ::unlink((cleanup + file).c_str());
    ::rmdir(cleanup.c_str());
    return 0;
}
