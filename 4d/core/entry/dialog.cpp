#include "core/entry/dialog.hpp"

#include <string>

namespace fourd {
namespace {

enum class conversion { f, ld, d };

struct question {
    const char* before;  // written ahead of the prompt
    const char* range;   // shown after the entry's name, as advice only
    conversion conv;
};

constexpr std::array<question, entry_count> questions = {{
    {"", "(-1.5 - 1.5)", conversion::f},
    {"", "(-1.5 - 1.5)", conversion::f},
    {"", "(-1.5 - 1.5)", conversion::f},
    {"", "(-2.5 - 2.5)", conversion::f},
    {"", "", conversion::f},
    {"\n", "(-1/1)", conversion::ld},
    {"", "(-1/1)", conversion::ld},
    {"", "(-1/1)", conversion::ld},
    {"\n", "", conversion::d},
    {"", "", conversion::d},
    {"\n", "(50 - 350)", conversion::d},
}};

// Every prompt is this long, so that the entries line up in one column.
constexpr std::size_t prompt_width = 24;

// The name, the range and ": ", padded in between, e.g. "x-Ecke (-1.5 - 1.5)   : ".
std::string prompt(int index) {
    std::string p(entry_names[index]);
    if (*questions[index].range) p.append(" ").append(questions[index].range);
    if (p.size() + 2 < prompt_width) p.append(prompt_width - 2 - p.size(), ' ');
    return p + ": ";
}

read_status read_entry(reader& in, int index, entries& e, bool doubles) {
    double* reals[] = {&e.fxecke, &e.fyecke, &e.fzecke, &e.fwecke, &e.fseite};
    std::int32_t* longs[] = {&e.orx, &e.ory, &e.orz};
    std::int16_t* ints[] = {&e.inskin, &e.outskin, &e.gr};
    switch (questions[index].conv) {
        case conversion::f: {
            if (doubles) return in.read_double(*reals[index]);
            float f = 0;
            const read_status s = in.read_float(f);
            if (s == read_status::ok) *reals[index] = f;
            return s;
        }
        case conversion::ld: return in.read_long(*longs[index - 5]);
        case conversion::d: return in.read_int(*ints[index - 8]);
    }
    return read_status::no_number;
}

}  // namespace

dialog_result run_dialog(reader& in, std::ostream& out, bool clear, bool doubles,
                         const std::function<void()>& first) {
    dialog_result r;
    r.doubles = doubles;
    if (clear) out << "\x1b[2J\x1b[H";
    if (first) {
        out << std::flush;
        first();
    }
    out << "***** " << program_title << " *****\n\n"
        << "Bitte bestimmen Sie die Berechnungsparameter:\n";
    for (int i = 0; i < entry_count; ++i) {
        out << questions[i].before << prompt(i) << std::flush;
        if (r.failed >= 0) continue;
        const read_status s = read_entry(in, i, r.values, doubles);
        if (s != read_status::ok) {
            r.failed = i;
            r.failure = s;
            r.stopped_at = in.next();
        }
    }
    return r;
}

}  // namespace fourd
