/*
 * Main window shell: sets its title and a 540×400 minimum, and opens at 640×480.
 */
#include "ui/TFormTarvik.h"

TFormTarvik::TFormTarvik(EngineContext& engine, QWidget* parent) : QMainWindow(parent), engine_(engine) {
    setWindowTitle("Tarvik 2.50");
    setMinimumSize(540, 400);
    resize(640, 480);
}
