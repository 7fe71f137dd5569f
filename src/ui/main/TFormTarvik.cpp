#include "ui/main/TFormTarvik.h"

#include "engine/documents/RegistryKeys.h"

TFormTarvik::TFormTarvik(EngineContext& engine, QWidget* parent) : QMainWindow(parent), engine_(engine) {
    setWindowTitle(QStringLiteral("Tarvik ") + QLatin1String(kProgramVersion));
    setMinimumSize(540, 400);
    resize(640, 480);
}
