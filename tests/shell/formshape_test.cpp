// Window outlines cut from small pictures, and dragging a window by its body.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <cctype>
#include <string>
#include <vector>

#include "shell/formshape.h"

namespace {

using shell::shapeRegion;

// A picture drawn in characters: '.' black, '#' white, 'a' (16,16,16),
// 'r' (17,0,0), 'g' (0,17,0), 'b' (0,0,17), 'k' (100,50,250), 'h' (116,66,255),
// 'l' (99,50,250).
QImage picture(const std::vector<std::string>& rows) {
    // The width comes from the first row, so the other rows must be at least as long: a shorter
    // one would be indexed past its end. An empty list gives a 0 by 0 image.
    const int h = static_cast<int>(rows.size());
    const int w = h ? static_cast<int>(rows[0].size()) : 0;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QRgb c = qRgb(0, 0, 0);
            switch (rows[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
            case '#': c = qRgb(255, 255, 255); break;
            case 'a': c = qRgb(16, 16, 16); break;
            case 'r': c = qRgb(17, 0, 0); break;
            case 'g': c = qRgb(0, 17, 0); break;
            case 'b': c = qRgb(0, 0, 17); break;
            case 'k': c = qRgb(100, 50, 250); break;
            case 'h': c = qRgb(116, 66, 255); break;
            case 'l': c = qRgb(99, 50, 250); break;
            // '.' lands here and keeps the black set above, and so does any letter without a case
            // of its own.
            default: break;
            }
            img.setPixel(x, y, c);
        }
    return img;
}

// Adds the rectangles into one region. Regions compare by the area they cover, so the expected
// rectangles may be listed in any order, and an empty list yields the empty region.
QRegion regionOf(const std::vector<QRect>& rects) {
    QRegion r;
    for (const QRect& q : rects) r += q;
    return r;
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> rows;
    QRgb key;
    // The runs expected to remain, in picture coordinates. An empty list also selects the separate
    // mask check in the bitmap test, because an empty mask has a special meaning for a widget.
    std::vector<QRect> opaque;
};

const QRgb kBlack = qRgb(0, 0, 0);

// In the case with key (100,50,250), the upper limits are 116, 66 and 266, the last capped at 255.
// So 'h' (116,66,255) is still transparent, while 'l' (99,50,250) is opaque because its red is one
// below the key: the tolerance works upwards only. Black lies below that key too, which makes the
// '.' in the second row opaque.
const ShapeCase kCases[] = {
    {"all key colour", {"...", "...", "..."}, kBlack, {}},
    {"no key colour", {"###", "###"}, kBlack, {QRect(0, 0, 3, 2)}},
    {"a single pixel", {"...", ".#.", "..."}, kBlack, {QRect(1, 1, 1, 1)}},
    {"tolerance: 16 on every channel is transparent", {"aaa", "a#a"}, kBlack, {QRect(1, 1, 1, 1)}},
    {"tolerance: 17 on one channel is opaque", {"r.g", "..b"}, kBlack,
     {QRect(0, 0, 1, 1), QRect(2, 0, 1, 1), QRect(2, 1, 1, 1)}},
    {"tolerance above another key, capped at 255", {"khk", "l.k"}, qRgb(100, 50, 250),
     {QRect(0, 1, 1, 1), QRect(1, 1, 1, 1)}},
    {"a hole", {"#####", "#####", "##.##", "#####"}, kBlack,
     {QRect(0, 0, 5, 2), QRect(0, 2, 2, 1), QRect(3, 2, 2, 1), QRect(0, 3, 5, 1)}},
    {"rows of different runs", {"#..#", ".##.", "#.#."}, kBlack,
     {QRect(0, 0, 1, 1), QRect(3, 0, 1, 1), QRect(1, 1, 2, 1), QRect(0, 2, 1, 1), QRect(2, 2, 1, 1)}},
    {"a row ending opaque reaches the width", {"..##", "...#"}, kBlack, {QRect(2, 0, 2, 1), QRect(3, 1, 1, 1)}},
};

class ShapeRegionTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeRegionTest, OpaqueRunsBecomeTheRegion) {
    const ShapeCase& c = GetParam();
    const std::optional<QRegion> r = shapeRegion(picture(c.rows), c.key);
    // An all-key picture must still return a value, namely an empty region. Only a null image
    // returns no value, so the two outcomes stay distinct.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, regionOf(c.opaque));
}

TEST_P(ShapeRegionTest, TheSameFromABitmapFileAsTheWindowMask) {
    const ShapeCase& c = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Sagoma.bmp"));
    // A bitmap stores these colours without loss, so pixels exactly at the 16/17 limit read back
    // unchanged. A lossy format could push them over it.
    ASSERT_TRUE(picture(c.rows).save(file, "BMP"));
    QWidget w;
    // Larger than each picture in the table, the widest being five pixels and the tallest four, so
    // the expected outlines lie wholly inside the window.
    w.resize(40, 40);
    EXPECT_TRUE(shell::SETFORMSHAPE(&w, file, c.key));
    if (c.opaque.empty()) {
        // Nothing of the window is left; an empty mask would mean the full rectangle.
        EXPECT_FALSE(w.mask().isEmpty());
        // The mask has to be non-empty yet share no pixel with the window, which hides all of it.
        EXPECT_TRUE(w.mask().intersected(w.rect()).isEmpty());
    } else {
        EXPECT_EQ(w.mask(), regionOf(c.opaque));
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, ShapeRegionTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& i) {
                             // Test names may hold only letters, digits and underscores, so "a
                             // hole" becomes "a_hole". Two case names that differ only in
                             // punctuation would collide here.
                             std::string n;
                             for (const char* p = i.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST(ShapeRegion, NoPictureGivesNoRegion) { EXPECT_FALSE(shapeRegion(QImage(), kBlack).has_value()); }

// More runs than one region call takes: the parts flushed along the way
// must add up to the same outline.
TEST(ShapeRegion, ManyRunsAreFlushedWithoutLoss) {
    const int w = 120, h = 90;  // 60 runs a row, 5400 in all
    QImage img(w, h, QImage::Format_RGB32);
    QRegion expected;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A checkerboard: no two neighbours in a row are alike, so each opaque pixel is a run
            // of its own, the largest number of runs this size can give. The dark squares are
            // (3,3,3), within the tolerance of black.
            const bool opaque = (x + y) % 2 == 0;
            img.setPixel(x, y, opaque ? qRgb(200, 10, 10) : qRgb(3, 3, 3));
            if (opaque) expected += QRect(x, y, 1, 1);
        }
    // Guards the test itself: if the flush limit were raised to 5400 or more, no flush would be
    // forced part way and the comparison below would prove nothing about it.
    ASSERT_GT(w * h / 2, shell::kShapeFlush);
    const std::optional<QRegion> r = shapeRegion(img, kBlack);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, expected);
}

// A picture with alpha counts by its colour only.
TEST(ShapeRegion, AlphaDoesNotCount) {
    QImage img(2, 1, QImage::Format_ARGB32);
    // Fully transparent white must count as opaque, and the solid black beside it as cut away: the
    // opposite of what the alpha values suggest.
    img.setPixel(0, 0, qRgba(255, 255, 255, 0));
    img.setPixel(1, 0, qRgba(0, 0, 0, 255));
    const std::optional<QRegion> r = shapeRegion(img, kBlack);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QRegion(0, 0, 1, 1));
}

struct BadFile {
    const char* name;
    QByteArray content;
    // When false, no file is written and the content is ignored.
    bool exists;
};

TEST(SetFormShape, MissingOrUnreadablePictureLeavesTheWindowRectangular) {
    const BadFile cases[] = {
        {"missing file", {}, false},
        {"a text file named .bmp", "not a picture\r\n", true},
        {"an empty file", {}, true},
        {"a truncated bitmap header", QByteArray("BM\x10\x00\x00\x00", 6), true},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Sagoma1.bmp"));
        if (c.exists) {
            // The file object lives only in this block, so its data is flushed and closed before
            // the picture is read.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        QWidget w;
        w.resize(30, 20);
        w.setMask(QRegion(0, 0, 5, 5));  // shaped before: the failure clears it
        EXPECT_FALSE(shell::SETFORMSHAPE(&w, file, kBlack));
        // For a widget an empty mask means no mask at all, so the window is a full rectangle
        // again.
        EXPECT_TRUE(w.mask().isEmpty());
    }
}

TEST(SetFormShape, PictureSmallerThanTheWindowCutsAwayTheRest) {
    QWidget w;
    w.resize(10, 10);
    shell::SETFORMSHAPE(&w, picture({"####", "####", "####"}), kBlack);
    EXPECT_EQ(w.mask(), QRegion(0, 0, 4, 3));
}

// --- dragging ------------------------------------------------------------------

void mouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
    // Worked out anew for each event, because the window may have moved since the last one and the
    // same screen point then has another local position.
    const QPoint local = w->mapFromGlobal(global);
    // A move carries no button of its own; what is held down is told by the buttons argument
    // alone.
    QMouseEvent e(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    // Delivered at once, without the event queue, so a caller can check the position on the next
    // line.
    QApplication::sendEvent(w, &e);
}

// Offscreen there is no system move: the window follows the mouse itself.
TEST(DragWindow, FollowsTheMouseUntilReleased) {
    QWidget w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.setGeometry(100, 100, 200, 50);
    w.show();
    const QPoint start = w.pos();
    // The grab point is 20 pixels inside the window; it is the fixed origin from which the moves
    // below are measured.
    const QPoint press = w.mapToGlobal(QPoint(20, 20));
    shell::dragWindow(&w, press);
    ASSERT_TRUE(shell::draggingWindow());
    mouse(&w, QEvent::MouseMove, press + QPoint(30, 15), Qt::LeftButton);
    EXPECT_EQ(w.pos(), start + QPoint(30, 15));
    mouse(&w, QEvent::MouseMove, press + QPoint(-10, 40), Qt::LeftButton);
    // Offsets count from the press and do not add up: after (30,15), a mouse at (-10,40) puts the
    // window at start + (-10,40), not at start + (20,55).
    EXPECT_EQ(w.pos(), start + QPoint(-10, 40));
    mouse(&w, QEvent::MouseButtonRelease, press + QPoint(-10, 40), Qt::NoButton);
    EXPECT_FALSE(shell::draggingWindow());
    // After the release a far move must leave the window where it was dropped.
    mouse(&w, QEvent::MouseMove, press + QPoint(200, 200), Qt::NoButton);
    EXPECT_EQ(w.pos(), start + QPoint(-10, 40));
}

}  // namespace
