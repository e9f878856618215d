#pragma once

class CanvasOps;
class QWidget;

enum class ColourTarget { Background, Lines };

// Opens the colour chooser at the start background 0x00FCEDDC and applies the chosen
// colour to the canvas's background or line colour. A cancelled choice changes nothing.
void ColourCommand(QWidget* parent, CanvasOps& canvas, ColourTarget target);
