// What a widget draws, as the window's tests compare it.
#pragma once

#include <QImage>
#include <QWidget>

namespace vellaro::test {

// A fresh rendering of the widget, in one pixel format whatever the screen's, so that two
// pictures compare pixel for pixel.
inline QImage picture(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int pixelsOf(const QImage& image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

}  // namespace vellaro::test
