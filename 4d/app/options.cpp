#include "app/options.hpp"

#include <charconv>
#include <optional>
#include <string_view>
#include <tuple>

#include "io/body/export_format.hpp"

#include "animation/frame_tasks.hpp"

namespace fourd {

const char* const options_hint = "4d --help zeigt alle Optionen.";

const char* const usage_text =
    "Aufruf: 4d [Optionen]\n"
    "\n"
    "Zeichnet einen dreidimensionalen Schnitt der vierdimensionalen Mandelbrot-Menge\n"
    "der kubischen Abbildung z -> z^3 - 3a^2 z + b. Die elf Berechnungsparameter\n"
    "werden im Dialog gefragt; sie koennen auch aus einer Datei oder Pipe kommen.\n"
    "\n"
    "Optionen:\n"
    "  --png DATEI    das fertige Bild als PNG-Datei schreiben, ohne Fenster\n"
    "  --volume DATEI den Koerper als Volumen schreiben: .vdb (OpenVDB), .vti (VTK)\n"
    "                 oder .nrrd\n"
    "  --mesh DATEI   seine Oberflaeche als Dreiecksnetz schreiben: .stl, .ply, .obj\n"
    "                 oder .glb (glTF)\n"
    "  --from DATEI   die Ansicht aus DATEI (Bild von 4d, Text) statt aus dem Dialog\n"
    "  --set M        Orbit ab -a (minus, Vorgabe), ab +a (plus) oder beide (both)\n"
    "  --axes A,B,C   die Achsen x, y, z aus ar, ai, br, bi (Vorgabe: ar,ai,br)\n"
    "  --precision P  fix13 (Festkomma, Vorgabe) oder double (doppelte Genauigkeit)\n"
    "  --size BxH     B Punkte breit, H hoch, je 16 bis 8192 (Vorgabe: 640x480);\n"
    "                 die Zeichnung waechst nicht mit: der Wuerfel ist 2 gr - 1\n"
    "                 Punkte breit und hoch, gr = min(B, H) / 2 - 1 fuellt das Bild\n"
    "                 (239 fuer 640x480, 539 fuer 1920x1080)\n"
    "  --threads N    mit N Threads rechnen (Vorgabe: alle Prozessorkerne)\n"
    "  --reference    langsam, Voxel fuer Voxel rechnen (Vergleichsweg)\n"
    "\n"
    "Beleuchtetes Bild (jede dieser Optionen schaltet es ein):\n"
    "  --lit          den Koerper in Licht und Farbe zeigen, aus jeder Richtung\n"
    "  --turn D,N     Drehung D um die z-Achse und Neigung N (-90 bis 90) in Grad\n"
    "                 (Vorgabe 45,35.26: die Richtung des klassischen Bildes)\n"
    "  --lens L       ortho (Parallelprojektion, Vorgabe) oder Bildwinkel in Grad\n"
    "                 (10 bis 120, perspektivisch)\n"
    "  --colour F     Farbe nach count (Zaehler, Vorgabe), depth (Tiefe) oder held\n"
    "                 (festgehaltene Koordinate)\n"
    "  --palette DATEI  die Farben aus einer GIMP-Palette (.gpl)\n"
    "  --background H gradient (Verlauf, Vorgabe) oder transparent (RGBA)\n"
    "  -h, --help     diese Hilfe zeigen\n"
    "  --version      die Version zeigen\n"
    "\n"
    "Bilderfolgen:\n"
    "  --frames N     N Bilder statt einem (1 bis 100000); ohne Datei im Fenster in\n"
    "                 einer Schleife (Leertaste haelt an, Pfeiltasten blaettern)\n"
    "  --sweep NAME=VON:BIS\n"
    "                 einen Wert des Dialogs gleichmaessig von VON bis BIS aendern;\n"
    "                 NAME: x, y, z, w, seite, inskin, outskin, gr (auch mehrmals);\n"
    "                 yaw, pitch drehen das beleuchtete Bild (yaw=0:360: Drehteller)\n"
    "  --to DATEI     von der Ansicht davor gleichmaessig zur Ansicht aus DATEI\n"
    "                 (Schluesselbild, auch mehrmals)\n"
    "  --png MUSTER   jedes Bild als PNG-Datei; MUSTER mit einer Bildnummer, etwa\n"
    "                 bild-%04d.png\n"
    "  --volume MUSTER, --mesh MUSTER\n"
    "                 jeden Koerper als Volumen oder Netz; MUSTER wie bei --png\n"
    "  --gif DATEI    alle Bilder als ein GIF-Film\n"
    "  --fps F        Bilder je Sekunde im GIF und im Fenster (1 bis 100, Vorgabe 25)\n"
    "  --frame-range A:B\n"
    "                 nur die Bilder A bis B (von 0 an gezaehlt), etwa je Rechner\n"
    "  --frame-range task=I/N\n"
    "                 nur das I-te von N gleichen Stuecken (I von 0 bis N-1)\n"
    "  --missing      nur die Bilder, die noch nicht vollstaendig als Datei da sind\n"
    "\n"
    "Die elf Werte in der Reihenfolge des Dialogs, mit ihren Namen in der Textform\n"
    "der Ansicht (die --from liest und der Textblock 4d-Ansicht jedes Bildes haelt):\n"
    "   1 x        x-Ecke: Anfang von Re a\n"
    "   2 y        y-Ecke: Anfang von Im a\n"
    "   3 z        z-Ecke: Anfang von Re b\n"
    "   4 w        w-Ecke: Im b, fest fuer das ganze Bild\n"
    "   5 seite    Seitenlaenge des Wuerfels\n"
    "   6 orx      x-Orientierung: 1 oder -1\n"
    "   7 ory      y-Orientierung: 1 oder -1\n"
    "   8 orz      z-Orientierung: 1 oder -1\n"
    "   9 inskin   Innerer Schwellwert: Hoechstzahl der Iterationen\n"
    "  10 outskin  Aeusserer Schwellwert: ab so vielen Iterationen ist ein Voxel fest\n"
    "  11 gr       Aufloesung: Voxel je Wuerfelkante\n"
    "\n"
    "Beispiel, die elf Werte in der Reihenfolge des Dialogs:\n"
    "  printf '%s\\n' \"-1.5 -1.5 -1.5 0 3 1 1 1 20 12 100\" | 4d --png bild.png\n"
    "\n"
    "Die Ansicht von bild.png noch einmal, mit beiden kritischen Orbits:\n"
    "  4d --from bild.png --set both --png beide.png\n"
    "\n"
    "Durch die vierte Dimension: 48 Bilder, w von -1 bis 1, als GIF-Film:\n"
    "  4d --from bild.png --frames 48 --sweep w=-1:1 --gif film.gif\n"
    "\n"
    "Beleuchtet, einmal rundherum gedreht (48 Bilder, 7.5 Grad je Bild):\n"
    "  4d --from bild.png --frames 48 --sweep yaw=0:352.5 --gif dreh.gif\n"
    "\n"
    "Ende-Status: 0 Bild fertig, 1 Fehler beim Rechnen oder Schreiben (etwa zu wenig\n"
    "Speicher), 2 Aufruf, Eingabe oder Bilddatei ungueltig, 255 Grafik nicht\n"
    "verfuegbar, 128+N beendet durch Signal N.\n";

const char* const version_text = "4d 1.0\n";

namespace {

// A whole number within lo ... hi, the whole text.
std::optional<int> whole_within(const std::string& value, int lo, int hi) {
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size() || value.empty() ||
        value[0] == '+' || n < lo || n > hi)
        return std::nullopt;
    return n;
}

// What only an animation takes: the first such option given without --frames, if any; and
// the refusals of combinations, once every option is read.
std::string animation_error(options& o, const std::string& first_animation_option,
                            const std::optional<std::string>& range) {
    if (!o.frames) {
        if (first_animation_option.empty()) return {};
        return "Option " + first_animation_option + " braucht --frames N.";
    }
    if (o.gif && o.png) return "Die Optionen --gif und --png schliessen sich aus.";
    if (o.gif && (o.volume || o.mesh))
        return std::string("Option --gif gilt nicht mit ") + (o.volume ? "--volume" : "--mesh") +
               "; die Bilder dazu macht --png MUSTER.";
    if (o.fps && o.png) return "Option --fps gilt nur fuer --gif und das Fenster, nicht fuer --png.";
    // A GIF is written whole or not at all, and the window keeps nothing.
    if (o.missing && !o.png)
        return "Option --missing gilt nur fuer Bilddateien (--png MUSTER): ein GIF-Film entsteht "
               "immer ganz.";
    // Whether a body's file is complete cannot be told: every frame would be made again.
    if (o.missing && (o.volume || o.mesh))
        return std::string("Option --missing gilt nicht mit ") + (o.volume ? "--volume" : "--mesh") +
               ": nur Bilddateien (--png MUSTER) werden auf Vollstaendigkeit geprueft.";
    if (o.png) {
        o.pattern = pattern_of(*o.png);
        if (!o.pattern)
            return "Option --png braucht mit --frames ein Muster mit genau einer Bildnummer wie "
                   "bild-%04d.png, nicht \"" + *o.png + "\".";
    }
    for (const auto& [name, file, pattern] :
         {std::tuple{"--volume", &o.volume, &o.volume_pattern}, std::tuple{"--mesh", &o.mesh, &o.mesh_pattern}}) {
        if (!*file) continue;
        *pattern = pattern_of(**file);
        if (!*pattern)
            return std::string("Option ") + name + " braucht mit --frames ein Muster mit genau einer "
                   "Bildnummer wie koerper-%04d" + (*file)->substr(std::min((*file)->size(), (*file)->rfind('.'))) +
                   ", nicht \"" + **file + "\".";
    }
    if (range && range->starts_with("task=")) {
        // Task I of N, I from 0 (animation/frame_tasks.hpp).
        const std::string task = range->substr(5);
        const std::size_t slash = task.find('/');
        std::optional<int> tasks, i;
        if (slash != std::string::npos) {
            tasks = whole_within(task.substr(slash + 1), 1, *o.frames);
            if (tasks) i = whole_within(task.substr(0, slash), 0, *tasks - 1);
        }
        if (!i)
            return "Option --frame-range braucht task=I/N mit 0 <= I < N <= " + std::to_string(*o.frames) +
                   ", nicht \"" + *range + "\".";
        const frame_span span = task_frames(*i, *tasks, *o.frames);
        o.first_frame = span.first;
        o.last_frame = span.last;
    } else if (range) {
        const std::size_t colon = range->find(':');
        const int last = *o.frames - 1;
        if (colon != std::string::npos) {
            o.first_frame = whole_within(range->substr(0, colon), 0, last);
            o.last_frame = whole_within(range->substr(colon + 1), 0, last);
        }
        if (!o.first_frame || !o.last_frame || *o.first_frame > *o.last_frame)
            return "Option --frame-range braucht A:B mit 0 <= A <= B <= " + std::to_string(last) +
                   ", nicht \"" + *range + "\".";
    }
    return {};
}

}  // namespace

parsed_options parse_options(const std::vector<std::string>& args) {
    parsed_options r;
    std::string first_animation_option;  // the first option only an animation takes
    std::optional<std::string> range;    // --frame-range, read once the number of frames is known
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        bool has_value = false;
        std::string name = a;
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            has_value = true;
        }
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= args.size()) {
                r.error = "Option " + name + " braucht einen Wert.";
                return false;
            }
            value = args[++i];
            return true;
        };
        if ((name == "--help" || name == "-h") && !has_value) {
            r.opts.help = true;
        } else if (name == "--version" && !has_value) {
            r.opts.version = true;
        } else if (name == "--reference" && !has_value) {
            r.opts.reference = true;
        } else if (name == "--missing" && !has_value) {
            r.opts.missing = true;
        } else if (name == "--png") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "Option --png braucht einen Dateinamen.";
                return r;
            }
            r.opts.png = value;
        } else if (name == "--volume" || name == "--mesh") {
            if (!take_value()) return r;
            const bool mesh = name == "--mesh";
            if (!export_format_of(value, mesh)) {
                r.error = "Option " + name + " braucht eine Datei auf " + export_extensions(mesh) +
                          ", nicht \"" + value + "\".";
                return r;
            }
            (mesh ? r.opts.mesh : r.opts.volume) = value;
        } else if (name == "--from") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "Option --from braucht einen Dateinamen.";
                return r;
            }
            r.opts.from = value;
        } else if (name == "--set" || name == "--axes" || name == "--precision" ||
                   name == "--size") {
            if (!take_value()) return r;
            bool ok = false;
            std::string_view wants;
            if (name == "--set") {
                r.opts.set = set_named(value);
                ok = r.opts.set.has_value();
                wants = set_values;
            } else if (name == "--axes") {
                r.opts.axes = axes_named(value);
                ok = r.opts.axes.has_value();
                wants = axes_values;
            } else if (name == "--precision") {
                r.opts.numbers = precision_named(value);
                ok = r.opts.numbers.has_value();
                wants = precision_values;
            } else {
                r.opts.size = canvas_named(value);
                ok = r.opts.size.has_value();
                wants = size_values;
            }
            if (!ok) {
                r.error = "Option " + name + " braucht " + std::string(wants) + ", nicht \"" +
                          value + "\".";
                return r;
            }
        } else if (name == "--lit" && !has_value) {
            r.opts.lit = true;
        } else if (name == "--turn" || name == "--lens" || name == "--colour" ||
                   name == "--background") {
            if (!take_value()) return r;
            r.opts.lit = true;
            bool ok = false;
            std::string_view wants;
            if (name == "--turn") {
                r.opts.turn = turn_named(value);
                ok = r.opts.turn.has_value();
                wants = turn_values;
            } else if (name == "--lens") {
                r.opts.lens = lens_named(value);
                ok = r.opts.lens.has_value();
                wants = lens_values;
            } else if (name == "--colour") {
                r.opts.colour = colour_named(value);
                ok = r.opts.colour.has_value();
                wants = colour_values;
            } else {
                ok = value == "gradient" || value == "transparent";
                r.opts.transparent = value == "transparent";
                wants = background_values;
            }
            if (!ok) {
                r.error = "Option " + name + " braucht " + std::string(wants) + ", nicht \"" +
                          value + "\".";
                return r;
            }
        } else if (name == "--palette") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "Option --palette braucht einen Dateinamen.";
                return r;
            }
            r.opts.lit = true;
            r.opts.palette_file = value;
        } else if (name == "--threads") {
            if (!take_value()) return r;
            unsigned n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n == 0 || n > 1024) {
                r.error = "Option --threads braucht eine Zahl von 1 bis 1024, nicht \"" + value + "\".";
                return r;
            }
            r.opts.threads = n;
        } else if (name == "--frames" || name == "--fps") {
            if (!take_value()) return r;
            const bool frames = name == "--frames";
            const int most = frames ? frames_most : 100;
            const auto n = whole_within(value, 1, most);
            if (!n) {
                r.error = "Option " + name + " braucht eine Zahl von 1 bis " + std::to_string(most) +
                          ", nicht \"" + value + "\".";
                return r;
            }
            (frames ? r.opts.frames : r.opts.fps) = *n;
        } else if (name == "--sweep") {
            if (!take_value()) return r;
            const auto sw = sweep_named(value);
            if (!sw) {
                r.error = "Option --sweep braucht " + std::string(sweep_values) + ", nicht \"" +
                          value + "\".";
                return r;
            }
            for (const sweep& other : r.opts.sweeps)
                if (other.entry == sw->entry) {
                    r.error = "Option --sweep nennt " + std::string(name_of(sw->entry)) + " zweimal.";
                    return r;
                }
            r.opts.sweeps.push_back(*sw);
            if (sw->entry == swept::yaw || sw->entry == swept::pitch) r.opts.lit = true;
        } else if (name == "--to" || name == "--gif") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "Option " + name + " braucht einen Dateinamen.";
                return r;
            }
            if (name == "--to") {
                r.opts.keys.push_back(value);
            } else {
                r.opts.gif = value;
            }
        } else if (name == "--frame-range") {
            if (!take_value()) return r;
            range = value;
        } else {
            r.error = "Unbekannte Option \"" + a + "\".";
            return r;
        }
        if (first_animation_option.empty() &&
            (name == "--sweep" || name == "--to" || name == "--gif" || name == "--fps" ||
             name == "--frame-range" || name == "--missing"))
            first_animation_option = name;
    }
    r.error = animation_error(r.opts, first_animation_option, range);
    return r;
}

view with_settings(view v, const options& o) {
    if (o.set) v.set = *o.set;
    if (o.axes) v.axes = *o.axes;
    if (o.size) v.size = *o.size;
    if (o.numbers) v = with_precision(v, *o.numbers);
    if (o.lit && !v.lit) v.lit.emplace();
    if (v.lit) {
        if (o.turn) {
            v.lit->yaw = (*o.turn)[0];
            v.lit->pitch = (*o.turn)[1];
        }
        if (o.lens) v.lit->lens = *o.lens;
        if (o.colour) v.lit->colour = *o.colour;
        if (o.transparent) v.lit->transparent = *o.transparent;
        if (o.palette) v.lit->palette = *o.palette;
    }
    return v;
}

}  // namespace fourd
