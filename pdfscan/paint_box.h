#pragma once
// TPaintBox: a control that paints nothing of its own; its owner draws it in OnPaint. The
// canvas lock count lets a paint that arrives while another one runs step aside.
#include <QWidget>
#include <functional>

class QPainter;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void()> OnPaint;

    // The painter of the paint running now; null outside OnPaint.
    QPainter* Painter() const { return painter_; }
    int LockCount() const { return locks_; }
    void Lock() { ++locks_; }
    void Unlock() { --locks_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPainter* painter_ = nullptr;
    int locks_ = 0;
};

// Holds one lock on a paint box's canvas for its scope.
class TCanvasLock {
public:
    explicit TCanvasLock(TPaintBox& box) : box_(box) { box_.Lock(); }
    ~TCanvasLock() { box_.Unlock(); }
    TCanvasLock(const TCanvasLock&) = delete;
    TCanvasLock& operator=(const TCanvasLock&) = delete;

private:
    TPaintBox& box_;
};
