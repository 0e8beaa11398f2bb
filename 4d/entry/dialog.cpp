/*
 * Prompts for the entries in a fixed order and reads each answer into its field. The questions
 * table gives the prompt and the kind of number expected, and read_entry turns the same position
 * into a destination. The first failed read ends the reading but not the prompting; its position,
 * status and stopping character go into the result, from which make_geometry builds the refusal.
 */
#include "entry/dialog.hpp"

namespace fourd {
namespace {

enum class conversion { f, ld, d };

struct question {
    const char* before;  // written ahead of the prompt
    const char* prompt;
    conversion conv;
};

constexpr std::array<question, entry_count> questions = {{
    {"", "x-Ecke (-1.5 - 1.5)   : ", conversion::f},
    {"", "y-Ecke (-1.5 - 1.5)   : ", conversion::f},
    {"", "z-Ecke (-1.5 - 1.5)   : ", conversion::f},
    {"", "w-Ecke (-2.5 - 2.5)   : ", conversion::f},
    {"", "Seitenlaenge          : ", conversion::f},
    {"\n", "x-Orientierung (-1/1) : ", conversion::ld},
    {"", "y-Orientierung (-1/1) : ", conversion::ld},
    {"", "z-Orientierung (-1/1) : ", conversion::ld},
    {"\n", "Innerer Schwellwert   : ", conversion::d},
    {"", "Aeusserer Schwellwert : ", conversion::d},
    {"\n", "Aufloesung (50 - 350) : ", conversion::d},
}};

// The index picks both conversion and field, so the rows of questions must stay grouped: 0 to 4
// float, 5 to 7 long, 8 to 10 int. Index 9, for example, reads ints[1], which is outskin.
read_status read_entry(reader& in, int index, entries& e) {
    float* floats[] = {&e.fxecke, &e.fyecke, &e.fzecke, &e.fwecke, &e.fseite};
    std::int32_t* longs[] = {&e.orx, &e.ory, &e.orz};
    std::int16_t* ints[] = {&e.inskin, &e.outskin, &e.gr};
    switch (questions[index].conv) {
        case conversion::f: return in.read_float(*floats[index]);
        case conversion::ld: return in.read_long(*longs[index - 5]);
        case conversion::d: return in.read_int(*ints[index - 8]);
    }
    return read_status::no_number;
}

}  // namespace

dialog_result run_dialog(reader& in, std::ostream& out, bool clear) {
    dialog_result r;
    if (clear) out << "\x1b[2J\x1b[H";
    out << "***** 4D-Mandelbrot-Menge *****\n\n"
        << "Bitte bestimmen Sie die Berechnungsparameter:\n";
    for (int i = 0; i < entry_count; ++i) {
        out << questions[i].before << questions[i].prompt << std::flush;
        // The remaining prompts still appear, but nothing more is read, so the first failure is
        // the one kept.
        if (r.failed >= 0) continue;
        const read_status s = read_entry(in, i, r.values);
        if (s != read_status::ok) {
            r.failed = i;
            r.failure = s;
            r.stopped_at = in.next();
        }
    }
    return r;
}

}  // namespace fourd
