// The page's glyph table against the desktop's surface it was made from: the
// same text at the same place gives the same pixels, box and ink, for every
// font setting and ratio in the table, at every position relative to the
// device pixels, with kerned pairs, and clipped at the surface's edges.
#include <cstdint>
#include <algorithm>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <random>
#include <vector>

#include "app/qt/QtCanvas.h"
#include "app/web/GlyphTable.h"

namespace {

// Draws texts with DrawGlyphText into plain pixel buffers and holds the result against a
// reference. In the first test that is a TBoxCanvas, which keeps the box RenderText returned so
// that it can be read after TextOut. Between the table's ratios the reference is the table itself
// at the whole ratio below, compared by InkPieces and InkRows, with the canvas used only for blank
// text. The last test checks that refused calls leave the buffer untouched. The loops take fonts,
// ratios and phases from WindowGlyphs, so what is covered grows with the table.
class TBoxCanvas : public TQtCanvas {
public:
    using TQtCanvas::TQtCanvas;
    TPixelRect LastBox;

protected:
    TPixelRect RenderText(int x, int y, const std::string& text) override
    {
        const TPixelRect r = TQtCanvas::RenderText(x, y, text);
        LastBox = r;
        return r;
    }
};

std::vector<std::string> Texts()
{
    // What the program writes, the labels the page once got wrong, and pairs
    // the font kerns.
    std::vector<std::string> texts = {"0.1", "1.0", "10.0", "100.0", "+ 90", "- 90", "   0", "112.0", "FREQUENCY",
                                      "RESPONSES", "PARAMETERS", " GAINS", "Degrees vs Rad/Sec", "db vs Rad/Sec",
                                      "AVATAR", "LT'Y F.", "1,5", "1\u00B75", "1\u066B5", "Vel x 0.1"};
    // The fixed seed and the engine's raw output, rather than a library distribution, give the
    // same texts on every run and with every standard library, so a failure can be repeated.
    std::mt19937 random(22);
    const std::string printable = [] {
        std::string s;
        // Stops before 0x7F, which still fits a signed char, so the loop ends; the string holds
        // the 95 characters from space to tilde.
        for (char c = 0x20; c < 0x7F; ++c)
            s += c;
        return s;
    }();
    for (int i = 0; i < 40; ++i) {
        std::string s;
        // One to nine characters: the remainder is 0 to 8, and the length is drawn once, before
        // the characters.
        for (int n = 1 + static_cast<int>(random() % 9); n > 0; --n)
            s += printable[random() % printable.size()];
        texts.push_back(s);
    }
    return texts;
}

} // namespace

TEST(GlyphTable, SameTextAsTheDesktopSurface)
{
    const std::vector<std::string> texts = Texts();
    // Without fonts the loops below would run zero times and the test would pass having compared
    // nothing.
    ASSERT_GT(WindowGlyphs.FontCount, 0);
    for (int f = 0; f < WindowGlyphs.FontCount; ++f) {
        const TGlyphFont& font = WindowGlyphs.Fonts[f];
        for (int r = 0; r < font.RatioCount; ++r) {
            const double ratio = font.Ratios[r].Ratio;
            const int q = font.Ratios[r].Phases;
            SCOPED_TRACE(testing::Message() << (font.InPoints ? "points " : "pixels ") << font.Size << " at " << ratio);
            TBoxCanvas canvas(nullptr, QSize(160, 40), ratio, QColor(180, 180, 180), QColor(Qt::white));
            int compared = 0;
            for (const std::string& text : texts)
                // Every phase, and past the left, top and right edges.
                for (int x : {3, 4, 5, 6, -4, 150})
                    for (int y : {2, 3, 4, 5, -3}) {
                        // The inner positions start at x = 3 and y = 2, and only the first q of
                        // each are needed to meet every phase; the edge positions always stay.
                        // With q = 2, x runs over 3, 4, -4 and 150 and y over 2, 3 and -3, which
                        // makes 12 places for each text.
                        if ((x >= 3 + q && x < 150) || (y >= 2 + q))
                            continue;
                        // The brush is red only for the ground. It differs from both the ink and
                        // the paper, so a pixel that one renderer paints and the other leaves
                        // alone shows up in the comparison.
                        canvas.BrushColor = clRed;
                        canvas.FillRect(0, 0, 160, 40);
                        canvas.EndFrame();
                        // The copy must be taken before TextOut: both renderers then start from
                        // the same ground, and the whole surface can be compared, not just the
                        // box. Its size is in device pixels, while FillRect and TextOut take the
                        // program's own.
                        std::vector<std::uint32_t> page(canvas.Pixels(),
                                                        canvas.Pixels() + canvas.DeviceWidth() * canvas.DeviceHeight());
                        if (font.InPoints)
                            canvas.SetFontSize(font.Size);
                        else
                            canvas.SetFontHeight(font.Size);
                        canvas.FontColor = RGB(0, 0, 128);
                        canvas.BrushColor = clWindowColor;
                        canvas.TextOut(x, y, text);
                        canvas.EndFrame();

                        int width = 0, height = 0;
                        const TGlyphTarget target{page.data(), canvas.DeviceWidth(), canvas.DeviceHeight(), ratio};
                        // The colours go through PixelOf so that the page's buffer holds the same
                        // 32-bit values as the canvas and can be compared word for word.
                        ASSERT_TRUE(DrawGlyphText(WindowGlyphs, target, font.InPoints, font.Size, x, y, text,
                                                  canvas.PixelOf(RGB(0, 0, 128)), canvas.PixelOf(clWindowColor), width,
                                                  height))
                            << text;
                        const TPixelRect& box = canvas.LastBox;
                        // The canvas's box is two device pixels larger each way than the size
                        // DrawGlyphText reports: a width of 20 belongs to a box 22 wide.
                        EXPECT_EQ(width, box.Right - box.Left - 2) << text;
                        EXPECT_EQ(height, box.Bottom - box.Top - 2) << text;
                        int differ = 0;
                        for (std::size_t i = 0; i < page.size(); ++i)
                            differ += page[i] != canvas.Pixels()[i];
                        EXPECT_EQ(differ, 0) << "'" << text << "' at (" << x << ", " << y << ")";
                        ++compared;
                    }
            // Guards the skip above: more comparisons than texts means that texts were tried at
            // more than one place.
            EXPECT_GT(compared, static_cast<int>(texts.size()));
        }
    }
}

namespace {

// The pieces of ink (joined by their sides) in a picture.
int InkPieces(std::vector<std::uint32_t> pixels, int width, std::uint32_t ink)
{
    int pieces = 0;
    // A flood fill from each ink pixel not yet reached. The picture is taken by value because the
    // fill erases it, and the ink must not be 0, the value that marks a visited pixel.
    for (std::size_t start = 0; start < pixels.size(); ++start) {
        if (pixels[start] != ink)
            continue;
        ++pieces;
        std::vector<std::size_t> stack = {start};
        pixels[start] = 0;
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            const int x = static_cast<int>(p % width);
            // A neighbour beyond an edge is replaced by p itself, which is already erased and so
            // never matches. The tests on x keep a piece from running on into the next row: at
            // width 60, pixel 59 has no right neighbour. Diagonal neighbours are left out, so
            // strokes that touch only at a corner count as two pieces.
            const std::size_t next[4] = {x > 0 ? p - 1 : p, x + 1 < width ? p + 1 : p, p >= std::size_t(width) ? p - width : p,
                                         p + width < pixels.size() ? p + width : p};
            for (std::size_t n : next)
                if (pixels[n] == ink) {
                    // Erased when pushed, not when popped, so that no pixel gets onto the stack
                    // twice.
                    pixels[n] = 0;
                    stack.push_back(n);
                }
        }
    }
    return pieces;
}

// How many rows the ink spans, from its first to its last.
int InkRows(const std::vector<std::uint32_t>& pixels, int width, std::uint32_t ink)
{
    int first = -1, last = -1;
    for (std::size_t p = 0; p < pixels.size(); ++p)
        if (pixels[p] == ink) {
            const int row = static_cast<int>(p / width);
            first = first < 0 ? row : first;
            last = row;
        }
    // Blank rows in between count too: ink in rows 4 and 9 alone gives 6. A picture without ink
    // gives 0.
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// Between the table's ratios (a zoomed page) the glyphs of the whole ratio
// below, enlarged: each character keeps every stroke, point and gap (as many
// pieces of ink as at that ratio), and the box is where the desktop puts it.
TEST(GlyphTable, BetweenItsRatiosNothingIsLost)
{
    // Three distinct values, none of them 0, as InkPieces needs.
    const std::uint32_t paper = 1, ink = 2, ground = 3;
    for (int f = 0; f < WindowGlyphs.FontCount; ++f) {
        const TGlyphFont& font = WindowGlyphs.Fonts[f];
        for (double ratio : {1.1, 1.2, 1.75, 2.5, 3.5, 5.0}) {
            SCOPED_TRACE(testing::Message() << (font.InPoints ? "points " : "pixels ") << font.Size << " at " << ratio);
            const double below = std::floor(ratio);
            auto draw = [&](double r, const std::string& text, int& w) {
                // The side of the square buffer in device pixels, 105 for a ratio of 1.75. It is
                // handed back because the two pictures differ in width and the ink functions need
                // the right one to find rows.
                w = static_cast<int>(std::lround(60 * r));
                std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * w, ground);
                int width = 0, height = 0;
                EXPECT_TRUE(DrawGlyphText(WindowGlyphs, {pixels.data(), w, w, r}, font.InPoints, font.Size, 20, 20,
                                          text, ink, paper, width, height));
                return pixels;
            };
            for (int c = 0; c < WindowGlyphs.CharCount; ++c) {
                // Only the table's first 95 entries are drawn, each as a single byte; later ones
                // give an empty text and are skipped.
                const std::string text = c < 0x5F ? std::string(1, static_cast<char>(WindowGlyphs.Chars[c])) : "";
                if (text.empty())
                    continue;
                int w = 0, wBelow = 0;
                const auto enlarged = draw(ratio, text, w), small = draw(below, text, wBelow);
                EXPECT_EQ(InkPieces(enlarged, w, ink), InkPieces(small, wBelow, ink)) << "'" << text << "'";
                // The height must grow with the ratio, give or take one row for rounding: 7 rows
                // at ratio 1 become 12.25 at 1.75, so 12 or 13 pass. A space has 0 rows in both.
                EXPECT_NEAR(InkRows(enlarged, w, ink), InkRows(small, wBelow, ink) * ratio / below, 1.0)
                    << "'" << text << "' enlarged";
            }

            // The box of a space, which has no ink, against the desktop's.
            TQtCanvas canvas(nullptr, QSize(60, 60), ratio, QColor(180, 180, 180), QColor(Qt::white));
            canvas.BrushColor = clRed;
            canvas.FillRect(0, 0, 60, 60);
            canvas.EndFrame();
            std::vector<std::uint32_t> page(canvas.Pixels(), canvas.Pixels() + canvas.DeviceWidth() * canvas.DeviceHeight());
            if (font.InPoints)
                canvas.SetFontSize(font.Size);
            else
                canvas.SetFontHeight(font.Size);
            canvas.BrushColor = clWindowColor;
            // At most of these ratios the corner falls between device pixels, for example at 12.25
            // and 15.75 for 1.75, so the rounding of the box's edges is tested as well.
            canvas.TextOut(7, 9, "   ");
            canvas.EndFrame();
            int width = 0, height = 0;
            ASSERT_TRUE(DrawGlyphText(WindowGlyphs, {page.data(), canvas.DeviceWidth(), canvas.DeviceHeight(), ratio},
                                      font.InPoints, font.Size, 7, 9, "   ", 0, canvas.PixelOf(clWindowColor), width,
                                      height));
            EXPECT_TRUE(std::equal(page.begin(), page.end(), canvas.Pixels())) << "the box";
        }
    }
}

// What the table has no images for is left to the page's other renderer.
TEST(GlyphTable, RefusesWhatItHasNoImagesFor)
{
    // Filled with 7, which is neither the ink (0) nor the paper (1) used below, so anything drawn
    // can be seen.
    std::vector<std::uint32_t> pixels(100 * 40, 7);
    const TGlyphFont& font = WindowGlyphs.Fonts[0];
    int width = -1, height = -1;
    auto draw = [&](double ratio, bool inPoints, int size, const std::string& text) {
        return DrawGlyphText(WindowGlyphs, {pixels.data(), 100, 40, ratio}, inPoints, size, 1, 1, text, 0, 1, width,
                             height);
    };
    // The accepted call shows that the refusals below come from the one argument each of them
    // changes. It draws, so the buffer is filled again before they start.
    EXPECT_TRUE(draw(1.0, font.InPoints, font.Size, "0.1"));
    pixels.assign(pixels.size(), 7);
    EXPECT_FALSE(draw(0.9, font.InPoints, font.Size, "0.1")) << "a ratio below the table's";
    EXPECT_FALSE(draw(6.5, font.InPoints, font.Size, "0.1")) << "a ratio far above the table's largest";
    EXPECT_FALSE(draw(1.0, font.InPoints, 77, "0.1")) << "a font setting without images";
    EXPECT_FALSE(draw(1.0, font.InPoints, font.Size, "0.1 \u00E9")) << "a character without images";
    // 0xC3 opens a two-byte character whose second byte never comes.
    EXPECT_FALSE(draw(1.0, font.InPoints, font.Size, "0.1 \xC3")) << "a text cut in a character";
    EXPECT_FALSE(draw(1.0, font.InPoints, font.Size, "\xFF")) << "not UTF-8";
    // C0 AE is a two-byte spelling of the full stop, which the table does have, so a lax decoder
    // would draw "0.1" here. The literal is split because the 1 would otherwise be read as part of
    // the hex escape.
    EXPECT_FALSE(draw(1.0, font.InPoints, font.Size, "0\xC0\xAE" "1")) << "an overlong point";
    // One count after all the refusals is enough, since nothing resets the buffer between them.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 7u), static_cast<long>(pixels.size())) << "drew nothing";
}

int main(int argc, char** argv)
{
    // Must be set before the application object is made, because Qt picks its platform plugin in
    // that constructor; the tests then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
