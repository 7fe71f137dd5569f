#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A pair of arrow buttons that steps the number in a text box beside it (its buddy) between a
// lowest and a highest value. The box keeps whatever text it is given; a step starts from the
// box's number, or from the last position when the box holds no number.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    void setBuddy(QLineEdit* buddy) { buddy_ = buddy; }
    void setRange(int lowest, int highest);
    int position() const { return position_; }
    // Sets the position (clamped to the range) and writes it into the buddy.
    void setPosition(int value);

    void stepUp() { step(+1); }
    void stepDown() { step(-1); }

signals:
    void stepped(int position);

private:
    void step(int delta);

    QLineEdit* buddy_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int lowest_ = 0;
    int highest_ = 100;
    int position_ = 0;
};
