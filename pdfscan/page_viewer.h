#pragma once
// TPageViewer: one page at full size, to read it. The wheel (with Ctrl or without), + and -
// zoom around the cursor; "По размеру окна" (0) shows the whole page and keeps it whole as the
// window is sized, "100 %" (1) one page pixel per screen pixel; the page is panned by dragging
// it, with the scroll bars or the arrow keys. Escape closes.
#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>
#include <functional>

class QLabel;

// The scrolled page itself.
class TPageCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPageCanvas(QWidget* parent = nullptr);

    void SetPage(const QImage& page);
    const QImage& Page() const { return page_; }
    double Zoom() const { return zoom_; }
    bool Fitted() const { return fitted_; }
    QPoint ScrollPosition() const;

    // Zooms by steps about a point of the viewport (the cursor's); the view's centre for keys.
    void ZoomBy(int steps, QPoint anchor);
    void ZoomBy(int steps);
    void FitToWindow();
    void ActualSize();

    std::function<void()> OnZoomChanged;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setZoom(double zoom, QPoint anchor);
    void updateScrollBars();
    QSize scaledSize() const;

    QImage page_;
    QImage scaled_;  // the page at the zoom, made when the zoom is below 100 %
    double zoom_ = 1.0;
    bool fitted_ = true;
    QPoint dragFrom_;
    bool dragging_ = false;
};

class TPageViewer : public QWidget {
    Q_OBJECT
public:
    explicit TPageViewer(QWidget* owner);

    // Shows the page; the title names it ("Страница 2 из 5").
    void ShowPage(const QImage& page, const QString& title);
    TPageCanvas* Canvas() const { return canvas_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void zoomChanged();

    TPageCanvas* canvas_;
    QLabel* zoomLabel_;
};
