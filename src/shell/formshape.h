#pragma once
// Borderless windows that take the outline of a picture, and dragging them
// by their body.
//
// Every pixel whose red, green and blue each lie between the key colour's
// channel and that channel plus the tolerance (capped at 255) is
// transparent; the window keeps the rest. The picture's top-left pixel is
// the window's top-left corner, so whatever lies outside the picture is cut
// away too.

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <optional>

class QWidget;

namespace shell {

inline constexpr int kShapeTolerance = 16;
// Rectangles handed to one region call at most.
inline constexpr int kShapeFlush = 2000;

// The opaque part of the picture: one rectangle per run of opaque pixels of
// a row. No picture (a file that failed to load) gives no region at all; a
// picture without an opaque pixel gives an empty one.
std::optional<QRegion> shapeRegion(const QImage& bitmap, QRgb keyColour);

// Shapes the window with the picture. No picture: the window keeps its
// full rectangle. An empty region: nothing of the window shows.
void SETFORMSHAPE(QWidget* form, const QImage& bitmap, QRgb keyColour);
// The same from a picture file (any format Qt reads); a missing or
// unreadable file leaves the window rectangular. False then.
bool SETFORMSHAPE(QWidget* form, const QString& bitmapFile, QRgb keyColour);

// Starts moving a top-level window with the mouse, from a left-button press
// at `globalPos`: the system move when the platform offers it, else the
// window follows the mouse until the button is released.
void dragWindow(QWidget* window, const QPoint& globalPos);
// Whether a mouse-driven move (the fallback) is under way.
bool draggingWindow();

}  // namespace shell
