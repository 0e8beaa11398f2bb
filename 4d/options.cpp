#include "options.hpp"

#include <charconv>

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
    "  --threads N    mit N Threads rechnen (Vorgabe: alle Prozessorkerne)\n"
    "  --reference    langsam, Voxel fuer Voxel rechnen (Vergleichsweg)\n"
    "  -h, --help     diese Hilfe zeigen\n"
    "  --version      die Version zeigen\n"
    "\n"
    "Beispiel, die elf Werte in der Reihenfolge des Dialogs:\n"
    "  printf '%s\\n' \"-1.5 -1.5 -1.5 0 3 1 1 1 20 12 100\" | 4d --png bild.png\n"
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
