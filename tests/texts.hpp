// What the program says, written out here once for every test: the dialog, the help, the
// messages. Literal on purpose: texts taken from the program itself would follow any
// change to them unnoticed.
#pragma once

#include <array>
#include <string>

namespace fourd::testing::texts {

// The dialog exactly as it appears when standard output is not a terminal: title, heading
// and the eleven prompts, whether or not their reads succeed.
inline const std::string dialog =
    "***** 4D-Mandelbrot-Menge *****\n\n"
    "Bitte bestimmen Sie die Berechnungsparameter:\n"
    "x-Ecke (-1.5 - 1.5)   : "
    "y-Ecke (-1.5 - 1.5)   : "
    "z-Ecke (-1.5 - 1.5)   : "
    "w-Ecke (-2.5 - 2.5)   : "
    "Seitenlaenge          : "
    "\nx-Orientierung (-1/1) : "
    "y-Orientierung (-1/1) : "
    "z-Orientierung (-1/1) : "
    "\nInnerer Schwellwert   : "
    "Aeusserer Schwellwert : "
    "\nAufloesung (50 - 350) : ";

// The entries as the refusals name them.
inline const std::array<std::string, 11> entry_names = {
    "x-Ecke",         "y-Ecke",         "z-Ecke",         "w-Ecke",
    "Seitenlaenge",   "x-Orientierung", "y-Orientierung", "z-Orientierung",
    "Innerer Schwellwert", "Aeusserer Schwellwert", "Aufloesung"};

// On standard output when no window can be opened.
inline const std::string no_screen =
    "\r\nBGI Error: Graphics not initialized (use 'initgraph')\r\n\r\n";
// The start of the line on standard error that says why, and the line after it.
inline const std::string no_window = "4d: Kein Fenster: ";
inline const std::string png_hint = "4d: Mit --png DATEI zeichnet 4d ohne Fenster in eine Datei.\n";

inline const std::string window_title = "4D-Mandelbrot-Menge";

inline const std::string usage =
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

inline const std::string version = "4d 1.0\n";

inline const std::string out_of_memory = "4d: Nicht genug Speicher.\n";

// On a terminal only: where the picture went, and how the window goes once it is complete.
inline std::string picture_written(const std::string& file) {
    return "4d: Das Bild steht in " + file + ".\n";
}
inline const std::string window_done =
    "4d: Das Bild ist fertig; q oder Escape schliesst das Fenster.\n";

// A picture file refused before the dialog, and the reasons.
inline std::string cannot_write(const std::string& file, const std::string& reason) {
    return "4d: In die Datei " + file + " kann nicht geschrieben werden: " + reason + ".\n";
}
inline std::string folder_missing(const std::string& folder) {
    return "der Ordner " + folder + " fehlt";
}
inline std::string not_a_folder(const std::string& path) { return path + " ist kein Ordner"; }
inline std::string folder_not_writable(const std::string& folder) {
    return "im Ordner " + folder + " darf keine Datei angelegt werden";
}
inline const std::string is_a_folder = "das ist ein Ordner";
inline const std::string not_ordinary = "das ist keine gewoehnliche Datei";
inline const std::string file_not_writable = "die Datei ist schreibgeschuetzt";

// A picture that could not be written at the end, and the reasons.
inline std::string write_failed(const std::string& file, const std::string& reason) {
    return "4d: Das Bild konnte nicht nach " + file + " geschrieben werden: " + reason + ".\n";
}
inline const std::string too_large = "die Datei wird zu gross";
inline const std::string libpng_write_error = " (libpng: Write Error)";

}  // namespace fourd::testing::texts
