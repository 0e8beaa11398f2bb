// The keys of the window, in German like the dialog: the help overlay shows these lines
// (ui/window/help_overlay.cpp), and standard error gets them where no font can be had.
#pragma once

#include <string_view>

namespace fourd {

inline constexpr std::string_view help_lines[] = {
    "Tasten im Fenster",
    "",
    "Bild auf / Bild ab   w-Ecke (die festgehaltene Koordinate) um 1/64 der Seite",
    "                     mit Umschalt um 1/512, mit Strg um 1/8",
    "Pfeil links/rechts   Wuerfel entlang x um 1/8 der Seite (Umschalt: 1/64)",
    "Pfeil ab/auf         Wuerfel entlang y um 1/8 der Seite (Umschalt: 1/64)",
    "Ende / Pos1          Wuerfel entlang z um 1/8 der Seite (Umschalt: 1/64)",
    "+ / -                Seite halbieren / verdoppeln, um die Mitte des Wuerfels",
    "Mausrad              ebenso, um den Punkt unter dem Zeiger",
    "Linksklick           Wuerfel um den Punkt unter dem Zeiger zentrieren",
    "l                    beleuchtetes Bild ein / aus",
    "Ziehen (links)       im beleuchteten Bild: den Koerper drehen",
    "x / y / z            die Achse von der anderen Seite sehen",
    "m                    Menge: minus, plus, both",
    "a                    Achsen: die festgehaltene Koordinate wechseln",
    "d                    Festkomma (fix13) / doppelte Genauigkeit",
    "i / I                Innerer Schwellwert kleiner / groesser",
    "o / O                Aeusserer Schwellwert kleiner / groesser",
    "[ / ]                Aufloesung durch 1.25 / mal 1.25",
    "Rueckschritt         zurueck zur vorigen Ansicht",
    "s                    Bild als 4d-NNNN.png im aktuellen Ordner speichern",
    "p                    Ansicht als Textzeile auf die Standardausgabe",
    "r                    Bildgroesse = Fenstergroesse",
    "h / F1               diese Hilfe zeigen / verbergen",
    "q / Escape           beenden",
    "",
    "Jede Taste zeichnet das Bild neu; das alte bleibt stehen, bis das neue fertig ist.",
    "Eine Ansicht aus der Textzeile zeichnet 4d --from DATEI wieder.",
};

}  // namespace fourd
