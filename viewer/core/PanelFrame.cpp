/*
 * Lays out a painted panel's skinned frame as a list of bitmap blits, marks which pixels of the
 * panel's title line lie in the border band, mixes one title row with what lies beneath in that
 * band, and reads the panels' colours from color.ini. BlendPanelTitleRow relies on
 * InPanelBorderBand for its choice of rows. The blits index the frame bitmaps by the order of the
 * local enum.
 */
#include "PanelFrame.h"

#include <algorithm>

namespace viewer {

std::vector<ChromeBlit> PanelFrameTiles(Size panel, const PanelFrameSizes& s) {
    // The enumerators follow the order of kPanelFrameBitmaps, so each one indexes both `s` and the
    // blit's bitmap.
    enum { Fon, D, L, R, Tl, Tr, Dr };
    const int w = panel.width, h = panel.height;
    // A bitmap with no width or height is skipped; the loops below would otherwise step by zero
    // and never end.
    const auto drawable = [&](int b) { return s[b].width > 0 && s[b].height > 0; };
    std::vector<ChromeBlit> out;
    const auto across = [&](int b, int y) {
        if (!drawable(b)) return;
        // Tiles repeat from the left edge until they cover the width, and the last one may run
        // past it: with w 100 and a tile 32 wide, x is 0, 32, 64 and 96.
        for (int x = 0; x < w; x += s[b].width) out.push_back({b, x, y});
    };
    const auto down = [&](int b, int x) {
        if (!drawable(b)) return;
        for (int y = 0; y < h; y += s[b].height) out.push_back({b, x, y});
    };
    // The push order is the drawing order, so the corners pushed last lie over the edges.
    across(Fon, 0);
    across(D, h - s[D].height);
    down(L, 0);
    down(R, w - s[R].width);
    if (drawable(Tl)) out.push_back({Tl, 0, 0});
    if (drawable(Tr)) out.push_back({Tr, w - s[Tr].width - 1, 0});
    // For a 200x150 panel with a 10x10 corner, a right side 5 wide and a bottom 6 high, the corner
    // lands at (185, 134).
    if (drawable(Dr)) out.push_back({Dr, w - s[Dr].width - s[R].width, h - s[Dr].height - s[D].height});
    return out;
}

bool InPanelBorderBand(int x, int y, Size panel) {
    const int w = panel.width, h = panel.height;
    // For a 200x100 panel, rows 0-29 and 76-99 lie wholly in the band; rows 30-75 lie in it only
    // at columns 0-14 and 186-199.
    return y < 30 || y > h - 25 || (29 < y && y < h - 24 && (x < 15 || x > w - 15));
}

void BlendPanelTitleRow(std::span<uint8_t> title, std::span<const uint8_t> behind, int y, Size panel, int percent) {
    // The count is taken from the shorter span at three bytes a pixel, and a trailing part-pixel
    // is dropped.
    const auto pixels = static_cast<int>(std::min(title.size(), behind.size()) / 3);
    const auto blend = [&](int from, int to) {  // pixels [from, to)
        from = std::clamp(from, 0, pixels);
        // Clamping keeps each range inside both spans; when `to` falls below `from` the range is
        // empty.
        to = std::clamp(to, from, pixels);
        const auto at = static_cast<size_t>(from) * 3, n = static_cast<size_t>(to - from) * 3;
        BlendTitle(title.subspan(at, n), behind.subspan(at, n), percent);
    };
    // The middle column decides the row: for any panel at least 30 pixels wide it lies in the band
    // only in the top and bottom rows.
    if (InPanelBorderBand(panel.width / 2, y, panel)) {
        blend(0, pixels);  // a row of the top or bottom band: all of it
        return;
    }
    blend(0, 15);
    // With a width of 200 this blends pixels 0-14 and 186-199, the side columns of
    // InPanelBorderBand.
    blend(panel.width - 14, pixels);
}

// dialogFon has its own default and the title its title colour; every other value falls back to
// kDefaultPanelColour.
PanelColours ReadPanelColours(const platform::IniFile& color) {
    PanelColours c;
    c.dialogFon = ReadIntColour(color, "Dialog", "Fon", kDefaultDialogFon);
    c.dialogText = ReadIntColour(color, "Dialog", "TextColor", kDefaultPanelColour);
    c.titleText = ReadIntColour(color, "Message", "ColortextZ", kDefaultTitleColour);
    c.windowFon = ReadIntColour(color, "Window", "ColorFon", kDefaultPanelColour);
    c.windowText = ReadIntColour(color, "Window", "TextColor", kDefaultPanelColour);
    c.borderLine = ReadIntColour(color, "Dialog", "BorderlineColor", kDefaultPanelColour);
    c.selectedMenu = ReadIntColour(color, "Dialog", "SelmenuColor", kDefaultPanelColour);
    c.editorFon = ReadIntColour(color, "Editor", "ColorFon", kDefaultPanelColour);
    c.editorText = ReadIntColour(color, "Editor", "Colortext", kDefaultPanelColour);
    return c;
}

}  // namespace viewer
