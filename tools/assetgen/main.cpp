// assetgen: draws, synthesises and writes every asset file of the game.
//   assetgen <out> [previews]
// writes <out>/Data/11/*.png (appicon.png: the window icon), <out>/Data/11/audio/*.wav and justice.ogg,
// and, when a preview folder is given, one contact sheet per image there.
//   assetgen --icons <out>
// writes the desktop icon as <out>/<n>x<n>/apps/quillhop.png, the layout of
// an icon theme folder.
// The output is byte-for-byte the same on every run.
#include <cstdio>
#include <string>

#include "assets.h"

using namespace ag;

namespace {

struct ImageAsset {
    const char *name;
    Canvas (*make)();
    int frame;  // frame size the game loads it with
    int zoom;   // preview magnification
};

const ImageAsset kImages[] = {
    {"entplain", makeFont, 32, 2},   {"ZOLTLogo", makeFrameworkLogo, 32, 1}, {"icons", makeIcons, 64, 2},
    {"options", makeOptions, 32, 3}, {"particles", makeParticles, 32, 2},   {"menu_back", makeMenuBack, 512, 1},
    {"logo", makeTitleLogo, 1024, 1}, {"gfx", makeSprites, 32, 3},
};

void fontSample(const Canvas &font, const std::string &path) {
    Canvas c(900, 420);
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) c.at(x, y) = y < 210 ? rgb(40, 20, 70) : rgb(200, 210, 220);
    const char *lines[] = {"Quillhop - Score 12345  Best 67890", "The quick brown fox jumps over the lazy dog!",
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789", "abcdefghijklmnopqrstuvwxyz ,.;:?!'\"()[]{}<>",
                           "#$%&*+-/=@\\^_`|~ Online Name: Bob_42"};
    float y = 20;
    for (float s : {0.5f, 1.0f, 2.0f}) {
        drawText(c, font, 10, y, lines[0], s, rgb(255, 255, 255));
        y += 34 * s;
    }
    drawText(c, font, 10, y, lines[1], 1, rgb(255, 230, 120)); y += 30;
    drawText(c, font, 10, y, lines[2], 1, rgb(160, 255, 160));
    y = 230;
    drawText(c, font, 10, y, lines[3], 1, rgb(255, 255, 255)); y += 30;
    drawText(c, font, 10, y, lines[4], 1, rgb(255, 255, 255)); y += 30;
    drawText(c, font, 10, y, lines[1], 0.5f, rgb(255, 255, 255)); y += 20;
    drawText(c, font, 10, y, lines[2], 2, rgb(255, 120, 120)); y += 60;
    drawText(c, font, 10, y, lines[3], 0.75f, rgb(90, 200, 255));
    writePNG(path, c);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <out-folder> [preview-folder]\n", argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "--icons") {
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s --icons <out-folder>\n", argv[0]);
            return 2;
        }
        bool ok = true;
        for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
            std::string dir = std::string(argv[2]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
            makeDirs(dir);
            ok &= writePNG(dir + "/quillhop.png", makeAppIcon(size));
        }
        return ok ? 0 : 1;
    }
    std::string out = std::string(argv[1]) + "/Data/11";
    std::string prev = argc > 2 ? argv[2] : "";
    makeDirs(out + "/audio");
    if (!prev.empty()) makeDirs(prev);
    bool ok = true;
    Canvas font;
    for (const auto &a : kImages) {
        Canvas img = a.make();
        ok &= writePNG(out + "/" + a.name + ".png", img);
        if (!prev.empty()) writePreview(prev + "/" + a.name + ".png", img, a.frame < img.w ? a.frame : img.w, a.frame < img.w ? a.zoom : 1);
        if (std::string(a.name) == "entplain") font = img;
        std::printf("%-10s %4dx%-4d\n", a.name, img.w, img.h);
    }
    if (!prev.empty()) fontSample(font, prev + "/font_sample.png");
    // The window icon: the installed icons' art at the size window
    // managers mostly show.
    ok &= writePNG(out + "/appicon.png", makeAppIcon(64));
    ok &= writeSounds(out + "/audio");
    ok &= writeMusic(out + "/audio/justice.ogg");
    return ok ? 0 : 1;
}
