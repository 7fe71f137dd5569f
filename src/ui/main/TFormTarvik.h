#pragma once

#include <QMainWindow>

class EngineContext;

// The main window.
class TFormTarvik : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormTarvik(EngineContext& engine, QWidget* parent = nullptr);

private:
    EngineContext& engine_;
};
