#include "options.hpp"

#include <charconv>
#include <string_view>

namespace fourd {

const char* const usage_text =
    "Aufruf: 4d [Optionen]\n"
    "\n"
    "Zeichnet einen dreidimensionalen Schnitt der vierdimensionalen Mandelbrot-Menge\n"
    "der kubischen Abbildung z -> z^3 - 3a^2 z + b. Die elf Berechnungsparameter\n"
    "werden im Dialog gefragt; sie koennen auch aus einer Datei oder Pipe kommen.\n"
    "\n"
    "Optionen:\n"
    "  --png DATEI    das fertige Bild als PNG-Datei schreiben, ohne Fenster\n"
    "  --from DATEI   die Ansicht aus DATEI (Bild von 4d, Text) statt aus dem Dialog\n"
    "  --set M        Orbit ab -a (minus, Vorgabe), ab +a (plus) oder beide (both)\n"
    "  --axes A,B,C   die Achsen x, y, z aus ar, ai, br, bi (Vorgabe: ar,ai,br)\n"
    "  --precision P  fix13 (Festkomma, Vorgabe) oder double (doppelte Genauigkeit)\n"
    "  --size BxH     B Punkte breit, H hoch, je 16 bis 8192 (Vorgabe: 640x480)\n"
    "  --threads N    mit N Threads rechnen (Vorgabe: alle Prozessorkerne)\n"
    "  --reference    langsam, Voxel fuer Voxel rechnen (Vergleichsweg)\n"
    "  -h, --help     diese Hilfe zeigen\n"
    "  --version      die Version zeigen\n"
    "\n"
    "Beispiel, die elf Werte in der Reihenfolge des Dialogs:\n"
    "  printf '%s\\n' \"-1.5 -1.5 -1.5 0 3 1 1 1 20 12 100\" | 4d --png bild.png\n"
    "\n"
    "Die Ansicht von bild.png noch einmal, mit beiden kritischen Orbits:\n"
    "  4d --from bild.png --set both --png beide.png\n"
    "\n"
    "Ende-Status: 0 Bild fertig, 1 Fehler beim Rechnen oder Schreiben (etwa zu wenig\n"
    "Speicher), 2 Aufruf, Eingabe oder Bilddatei ungueltig, 255 Grafik nicht\n"
    "verfuegbar, 128+N beendet durch Signal N.\n";

const char* const version_text = "4d 1.0\n";

parsed_options parse_options(const std::vector<std::string>& args) {
    parsed_options r;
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
        } else if (name == "--png") {
            if (!take_value()) return r;
            if (value.empty()) {
                r.error = "Option --png braucht einen Dateinamen.";
                return r;
            }
            r.opts.png = value;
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
        } else if (name == "--threads") {
            if (!take_value()) return r;
            unsigned n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || end != value.data() + value.size() || n == 0 || n > 1024) {
                r.error = "Option --threads braucht eine Zahl von 1 bis 1024, nicht \"" + value + "\".";
                return r;
            }
            r.opts.threads = n;
        } else {
            r.error = "Unbekannte Option \"" + a + "\".";
            return r;
        }
    }
    return r;
}

}  // namespace fourd
