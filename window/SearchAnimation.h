#pragma once

// The small looping picture that shows a search is running: a magnifying glass sweeping over a
// page of codes. It draws itself, so it cannot fail to open, and it moves on a timer of the
// event loop, which keeps running while a search pumps events and while a message box waits.
// Stopped, it shows its first frame.

#include <QTimer>
#include <QWidget>

class SearchAnimation : public QWidget {
    Q_OBJECT

public:
    static constexpr int FrameCount = 12;

    explicit SearchAnimation(QWidget* parent = nullptr);

    void Start();
    void Stop();
    bool IsRunning() const { return Timer_.isActive(); }
    int Frame() const { return Frame_; }

    QSize sizeHint() const override { return {48, 45}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer Timer_;
    int Frame_ = 0;
};
